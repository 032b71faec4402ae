/*
 * Checks the text that failures end up as, the line and columns worked out from offsets in a file,
 * and how files are read. Failures are wrapped as exception pointers and sent through the printer,
 * while locations are tested against small files written to the temporary folder first. The file
 * names differ between tests, so one does not overwrite another's input.
 */
#include "foundations/error.hpp"

#include <gtest/gtest.h>

#include "foundations/files.hpp"
#include "foundations/formatter.hpp"
#include "support/failures.hpp"

namespace korvu {
namespace {

// The failure's own type is kept as a template parameter because make_exception_ptr copies by
// static type; a base class parameter would slice it and lose its family.
template <typename Failure>
std::string printed(const Failure& failure) {
  return bprintf(error::print_error_safe, std::make_exception_ptr(failure));
}

// The channel is a temporary that ends with its statement, so the file is no longer held open for
// writing when the caller gets the path.
std::string file_holding(const std::string& name, std::string_view text) {
  std::string path = testing::TempDir() + name;
  output_channel(path).write(text);
  return path;
}

TEST(Error, EachFamilyHasItsPrintedForm) {
  using namespace error;
  EXPECT_EQ(printed(query(Not_A_Unit_Type)), "Not_A_Unit_Type: Not a unit type\n");
  EXPECT_EQ(printed(query(Cast_Error, "100% @[")), "Cast_Error: 100% @[\n");
  // The length 10 is given because a string made from a plain literal would stop at the zero byte.
  // The expected text has 12 bytes of heading, these 10 and a newline, hence 23.
  EXPECT_EQ(printed(query(Cast_Error, std::string("'\0' and on", 10))),
            std::string("Cast_Error: '\0' and on\n", 23));
  EXPECT_EQ(printed(query(Xf_Error)), "Error: 'xf:error' function raised\n");
  EXPECT_EQ(printed(query(Xf_Error, "no")), "Error: 'xf:error' function raised: no\n");
  EXPECT_EQ(printed(query(KeyRef_Error, "key", "missing")), "KeyRef_Error: missing\n");
  EXPECT_EQ(printed(incorrect_arg_count("f", 2, 1, bogus_finfo)),
            "Type_Error: Incorrect number of arguments (2) for function f (1) \n"
            "characters -1--1:\n");
  EXPECT_EQ(printed(error::system("gone")), "System_Error: gone\n");
  EXPECT_EQ(printed(std::bad_alloc()), "System_Error: Out of memory\n");
  EXPECT_EQ(printed(std::logic_error("foreign")), "Unknown Error Occurred]\n");
  // The file of the location cannot be opened. The message must still come out, with the fallback
  // line in place of the location, and no second exception may escape.
  EXPECT_EQ(printed(query(Expr_Error, finfo{intern_file_name("/no/such/file"), 0, 1}, "bad")),
            "Expr_Error: bad\nUnknown Error Occurred]\n");
}

// The text of a location in the file, after the file's name.
std::string place_in(const std::string& path, int start, int end) {
  const std::string text = finfo{intern_file_name(path), start, end}.to_string();
  EXPECT_TRUE(text.starts_with("File \"" + path + "\", ")) << text;
  // Nine characters surround the path: six in front of it, up to the opening quote, and three
  // after it, the closing quote, comma and space.
  return text.substr(path.size() + 9);
}

TEST(Location, GivesTheLineAndColumnsInItsFile) {
  const std::string path = file_holding("korvu_location.xq", "ab\ncd\fe\rf");
  EXPECT_EQ(place_in(path, 0, 2), "line 1, characters 0-2");
  EXPECT_EQ(place_in(path, 4, 5), "line 2, characters 1-2");
  EXPECT_EQ(place_in(path, 8, 9), "line 3, characters 2-3");
  EXPECT_EQ(place_in(path, 9, 9), "line 3, characters 3-3");
}

TEST(Location, CountsNoColumnsForAByteOrderMark) {
  // The literal is split so that the letters a and b are not read as further digits of the last
  // hexadecimal escape. Offsets count the three bytes of the mark; columns do not, so offset 3 is
  // column 0.
  const std::string path = file_holding("korvu_marked.xq",
                                        "\xEF\xBB\xBF"
                                        "ab\ncd");
  EXPECT_EQ(place_in(path, 3, 5), "line 1, characters 0-2");
  EXPECT_EQ(place_in(path, 4, 5), "line 1, characters 1-2");
  EXPECT_EQ(place_in(path, 7, 8), "line 2, characters 1-2");
}

TEST(Files, AreReadWholeOrNotAtAll) {
  const std::string path = file_holding("korvu_unfinished.txt", "a\nb");
  EXPECT_EQ(read_file(path), "a\nb");
  EXPECT_EQ(load_file(path), "a\nb\n");
  EXPECT_EQ(test::failure_of([] { read_file("/"); }), "System_Error: /: Is a directory");
  // The path holds a zero byte. Passed on as a C string it would end there and name the file that
  // exists, so it must be refused.
  EXPECT_THROW(read_file(path + '\0' + ".xml"), error::system);
}

}  // namespace
}  // namespace korvu
