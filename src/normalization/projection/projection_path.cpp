/*
 * Selects the projection paths of one document, tells whether they ask for all of it, and prints
 * paths. Printing and hashing share one text form: equal paths hash alike, and paths that differ
 * only in what the text leaves out collide and are told apart by `==`.
 */
#include "normalization/projection/projection_path.hpp"

#include <algorithm>
#include <iterator>

#include "foundations/formatter.hpp"

namespace korvu {
namespace {

// In the order of the axes.
constexpr std::string_view axis_texts[] = {
    "/ancestor::",           "/ancestor_or_self::", "/attribute::", "/",      "//",
    "/descendant_or_self::", "/namespace::",        "/parent::",    "/self::"};

std::string text_of(const cnode_test& test) {
  // The namespace is left out, so name tests that differ in it alone give the same text.
  if (const auto* named = std::get_if<NameTest<rqname>>(&test)) return named->name.local;
  const auto& kind_test = std::get<KindTest>(test);
  switch (kind_test.kind) {
    case KindTest::comment: return "comment()";
    case KindTest::text: return "text()";
    case KindTest::node: return "node()";
    case KindTest::processing_instruction: break;
  }
  return kind_test.target ? "pi(\"" + *kind_test.target + "\")" : "pi()";
}

std::string text_of(const projection_path& path) {
  std::string text = path.document;
  for (const path_step& step : path.steps)
    text.append(axis_texts[static_cast<std::size_t>(step.direction)]).append(text_of(step.test));
  // A child step to `a` in `d.xml` gives `d.xml/a` and then the ending, with "#" if the subtree is
  // needed.
  return text + (path.node_only ? " \n" : " # \n");
}

}  // namespace

namespace path_struct {

projection_paths paths_of_document(std::span<const projection_path> paths, std::string_view uri) {
  projection_paths own;
  // URIs are compared as plain strings, without resolving, and the paths keep their order.
  std::copy_if(paths.begin(), paths.end(), std::back_inserter(own),
               [&](const projection_path& path) { return path.document == uri; });
  return own;
}

bool need_whole_document(std::span<const projection_path> paths) {
  return std::any_of(paths.begin(), paths.end(), [](const projection_path& path) {
    return path.steps.empty() && !path.node_only;
  });
}

void print_path_sequence(formatter& out, std::span<const projection_path> paths) {
  for (const projection_path& path : paths) out.text(text_of(path));
}

}  // namespace path_struct
}  // namespace korvu

std::size_t std::hash<korvu::projection_path>::operator()(
    const korvu::projection_path& path) const {
  return korvu::hash_of(korvu::text_of(path));
}
