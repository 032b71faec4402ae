#include "datamodel/serialization/character_check.hpp"

#include <vector>

#include "datamodel/draft.hpp"
#include "datamodel/serialization/escaping.hpp"
#include "datamodel/serialization/written_names.hpp"

namespace korvu::character_check {
namespace {

void check_value(const atomic_value& value) {
  if (datatypes::is_textual(value.type())) return escaping::check_text(value.text());
  if (value.type() == AtomicQName) {
    const rqname& name = value.get<AtomicQName>().name();
    escaping::check_text(name.uri.text);
    escaping::check_text(name.local);
  }
}

// A name was checked as it was made, but a namespace URI can come from any string. The writer's
// table checks the URI once for each name.
void check_name(node_kind kind, std::uint32_t name) {
  if (kind == ElementNode) written_names::table().of(relem_symbol{name});
  if (kind == AttributeNode) written_names::table().of(rattr_symbol{name});
}

// A loaded tree's texts and names came through the document reader, so only typed values are left.
void check_subtree(place root) {
  const tree& owner = root.owner;
  if (owner.has_checked_text() && !owner.has_typed_values()) return;
  const node_index end = owner.after(root.index);
  for (node_index index = owner.next_alive(root.index, end); index < end;
       index = owner.next_alive(index + 1, end)) {
    if (!owner.has_checked_text()) {
      check_name(owner[index].kind, owner[index].name);
      if (!owner[index].is_container()) escaping::check_text(owner.nodes().text_of(owner[index]));
    }
    for (const atomic_value& value : owner.stored_value(index)) check_value(value);
  }
}

}  // namespace

void check_items(std::span<const item> value) {
  // The items still to be checked, innermost content last. Drafts hold their content, so
  // nothing is copied.
  std::vector<std::span<const item>> pending{value};
  while (!pending.empty()) {
    std::span<const item>& rest = pending.back();
    if (rest.empty()) {
      pending.pop_back();
      continue;
    }
    const item& next = rest.front();
    rest = rest.subspan(1);
    if (next.is_atomic()) {
      check_value(next.get_atomic());
    } else if (!next.is_node()) {
      continue;
    } else if (const draft* drafted = next.get_node().pending(); drafted && drafted->built()) {
      check_subtree({*drafted->built(), 0});
    } else if (drafted) {
      check_name(drafted->kind(), drafted->name());
      const std::span<const item> content = drafted->content();
      const std::span<const item> typed = drafted->typed_value();
      // A typed value may be the end of the content, and then it is checked as that.
      if (typed.data() >= content.data() + content.size()) pending.push_back(typed);
      pending.push_back(content);
    } else {
      check_subtree(next.locate());
    }
  }
}

}  // namespace korvu::character_check
