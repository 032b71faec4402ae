/*
 * Checks how URIs are parsed, resolved against one another and against the base URI of the
 * process. The tests also feed in very long texts and start a separate process in a directory
 * whose name needs escaping.
 */
#include "foundations/values/any_uri.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/failures.hpp"

namespace korvu {
namespace {

std::string resolved(std::string_view base, std::string_view reference) {
  return any_uri::process_uri(base).resolve(any_uri::process_uri(reference)).text();
}

TEST(AnyUri, ResolvesReferences) {
  // The last step of the base path is dropped before the two dots go up, and the query of the base
  // goes with it. An empty reference keeps that query.
  EXPECT_EQ(resolved("http://a/b/c?q", "../d#e"), "http://a/d#e");
  EXPECT_EQ(resolved("http://a/b/c?q", ""), "http://a/b/c?q");
  EXPECT_EQ(resolved("d.xml", "http://a/b/"), "http://a/b/");
}

TEST(AnyUri, TheBaseIsAbsoluteAndSurvivesAFailedChange) {
  any_uri::set_base_uri("http://a/b/");
  // The colon comes after a slash and so ends no scheme: the text is a relative reference and
  // cannot serve as a base.
  EXPECT_EQ(test::failure_of([] { any_uri::set_base_uri("c/d:e"); }),
            "URI_Error: Mal formed base URI");
  EXPECT_EQ(test::failure_of([] { any_uri::set_base_uri("c:d e"); }),
            "URI_Error: Mal formed URI c:d e");
  EXPECT_EQ(resolved("c/d.xml", "../../e.xml"), "http://a/e.xml");
}

TEST(AnyUri, ALongTextDoesNotExhaustTheStack) {
  for (const std::string piece : {"a", "a/", "%41", "?", "1", "a:"}) {
    std::string run;
    for (int i = 0; i < 1'000'000; ++i) run += piece;
    for (const std::string start : {"x", "/", "x://u@h/", "x:?", "#"})
      EXPECT_TRUE(any_uri::is_uri(start + run)) << start << piece;
    // The space at the very end makes the match fail after the whole run has been read.
    EXPECT_FALSE(any_uri::is_uri("x://" + run + " ")) << piece;
  }
}

void start_in_an_odd_directory() {
  // The space, the accented letter and the percent sign each have to be escaped in a URI.
  const std::filesystem::path directory = testing::TempDir() + "korvu é%";
  std::filesystem::create_directory(directory);
  std::filesystem::current_path(directory);
  // Must come after the change of directory, and the check needs the trailing slash: without it,
  // resolving sub/ would replace the directory's own name.
  const any_uri& base = any_uri::default_base_uri();
  const std::string& text = base.text();
  std::filesystem::remove(directory);
  // It names the directory, so a relative reference stays inside it.
  const std::string inside =
      base.resolve(any_uri::process_uri("sub/")).resolve(any_uri::process_uri("f.xml")).text();
  // The exit code is what the parent process looks at, so the checks are folded into it.
  std::exit(text.starts_with("file:/") && text.ends_with("/korvu%20%C3%A9%25/") &&
                    inside == text + "sub/f.xml"
                ? 0
                : 1);
}

TEST(AnyUriDeathTest, TheCurrentDirectoryIsEscapedAndHoldsWhatIsRelative) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process has not read it yet
  EXPECT_EXIT(start_in_an_odd_directory(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korvu
