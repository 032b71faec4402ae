#pragma once

#include <string>
#include <vector>

#include "foundations/function_ref.hpp"
#include "parsing/xml/flat_tree.hpp"

namespace korvu::test {

// A document on one line, with the boundaries of its nodes showing: a(@x=1 'text' b() !note ?p x).
// An entry whose links do not agree with its place is marked "<bad link>".
inline std::string outline(const flat_tree& tree,
                           function_ref<std::string(const tree_entry&)> name_of) {
  std::string out;
  std::vector<node_index> open{0};
  for (node_index i = 1; i < tree.entries.size(); ++i) {
    const tree_entry& entry = tree.entries[i];
    const bool is_attribute = entry.kind == AttributeNode;
    if (!out.empty() && out.back() != '(') out += ' ';
    if (entry.parent != open.back() || is_attribute != (i < tree.entries[open.back()].first_child))
      out += "<bad link>";
    if (entry.kind == ElementNode) {
      out += name_of(entry) + '(';
      open.push_back(i);
    } else {
      const std::string text(tree.text_of(entry));
      out += is_attribute                ? '@' + name_of(entry) + '=' + text
             : entry.kind == TextNode    ? '\'' + text + '\''
             : entry.kind == CommentNode ? '!' + text
                                         : '?' + text;
    }
    for (; open.size() > 1 && tree.after(open.back()) == i + 1; open.pop_back()) out += ')';
  }
  return tree.after(0) == tree.entries.size() ? out : out + "<bad link>";
}

}  // namespace korvu::test
