#include "datamodel/serialization/character_check.hpp"

#include <vector>

#include "datamodel/draft.hpp"
#include "datamodel/serialization/escaping.hpp"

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

// Names were checked as they were made, so only texts and typed values are left.
void check_subtree(place root) {
  const tree& owner = root.owner;
  const node_index end = owner.after(root.index);
  for (node_index index = owner.next_alive(root.index, end); index < end;
       index = owner.next_alive(index + 1, end)) {
    if (!owner[index].is_container()) escaping::check_text(owner.nodes().text_of(owner[index]));
    for (const atomic_value& value : owner.stored_value(index)) check_value(value);
  }
}

}  // namespace

void check_items(std::span<const item> value) {
  // Items still to be checked, the next one last, so that the first fault in order is reported.
  std::vector<item> pending(value.rbegin(), value.rend());
  const auto push = [&](std::span<const item> items) {
    pending.insert(pending.end(), items.rbegin(), items.rend());
  };
  while (!pending.empty()) {
    const item next = std::move(pending.back());
    pending.pop_back();
    if (next.is_atomic()) {
      check_value(next.get_atomic());
    } else if (!next.is_node()) {
      continue;
    } else if (const draft* drafted = next.get_node().pending()) {
      push(drafted->typed_value());
      push(drafted->content());
    } else {
      check_subtree(next.get_node().locate());
    }
  }
}

}  // namespace korvu::character_check
