/*
 * Reads text and typed values from nodes that lie in a tree and from nodes still pending as a
 * draft. A call on a node first looks for a draft; without one it locates the node and works on
 * its place in the tree. Typed values come from what is stored, and fall back on the string value
 * where nothing is. The functions that append write to the end of the caller's sequence, so
 * results of several nodes can be gathered in one.
 */
#include "datamodel/node_values.hpp"

#include <algorithm>

#include "datamodel/draft.hpp"
#include "foundations/values/canonical_text.hpp"

namespace korvu::datamodel {
namespace {

// The one text that is all of a draft's string value, if it is that simple.
const atomic_value* only_text_of(const draft& pending) {
  const std::span<const item> content = pending.content();
  if (content.size() != 1 || !content.front().is_atomic()) return nullptr;
  const atomic_value& value = content.front().get_atomic();
  return datatypes::is_textual(value.type()) ? &value : nullptr;
}

}  // namespace

// `buffer` stays empty unless a second text follows a non-empty one, which tells the caller where
// the view lies. Texts "", "ab" give a view of "ab" in the tree; "ab", "c" give "abc" in the
// buffer. A node that is no container returns before the buffer is cleared, so pass an empty one
// if you test it afterwards.
std::string_view string_value(place where, std::string& buffer, moment when) {
  const tree& owner = where.owner;
  if (!where.entry().is_container()) return owner.text(where.index);
  when = std::min(when, owner.last_alive(where.index));
  const node_index end = where.entry().subtree_end;
  std::string_view first;
  buffer.clear();
  // The subtree is one run of indices, so texts at every depth are met in order without recursion.
  for (node_index index = where.entry().first_child; index < end; ++index) {
    if (owner[index].kind != TextNode || owner.was_deleted(index, when)) continue;
    const std::string_view text = owner.nodes().text_of(owner[index]);
    if (first.empty()) {
      first = text;
      continue;
    }
    if (buffer.empty()) buffer = first;
    buffer += text;
  }
  return buffer.empty() ? first : buffer;
}

atomic_value nodeStringValue(place where, atomic_type type) {
  std::string buffer;
  const std::string_view text = string_value(where, buffer);
  // Joined text lies in the local buffer and would dangle after the return, so it is copied.
  // Otherwise the value borrows the tree's bytes and takes a reference to the tree with them.
  if (!buffer.empty() || text.empty()) return atomic_value::copy_text(type, text);
  return atomic_value::borrow_text(type, text, ref<const ref_counted>(&where.owner));
}

atomic_value nodeStringValue(const node& source, atomic_type type) {
  const draft* pending = source.pending();
  if (!pending) return nodeStringValue(source.locate(), type);
  if (const atomic_value* text = only_text_of(*pending))
    return text->share_text(type, text->text());
  if (pending->kind() != ElementNode && pending->kind() != DocumentNode)
    return nodeStringValue(place{*pending->sketch(), 0}, type);
  const atomic_value text = pending->string_value();
  return text.share_text(type, text.text());
}

atomic_value string_of_item(const item& source) {
  if (source.is_node()) return nodeStringValue(source.get_node());
  const atomic_value& value = source.get_atomic();
  if (datatypes::is_textual(value.type())) return value.share_text(AtomicString, value.text());
  return atomic_value::build<AtomicString>(datatypes::serialize_atomic_value(value));
}

void append_typed_value(place where, sequence& out) {
  // A stored value wins whatever the kind of the node, so this test comes before those on the
  // kind.
  if (const auto stored = where.owner.stored_value(where.index); !stored.empty()) {
    for (const atomic_value& value : stored) out.push_back(value);
    return;
  }
  const node_kind kind = where.entry().kind;
  if (kind == ElementNode) {
    where.owner.require_alive(where.index);
    if (!where.owner.has_children(where.index)) return;
  } else if (kind != AttributeNode && kind != TextNode) {
    return;
  }
  out.push_back(nodeStringValue(where, AtomicUntyped));
}

void append_typed_value(const node& source, sequence& out) {
  const draft* pending = source.pending();
  // An empty typed value in the draft counts as none stored, and the kind then decides.
  if (pending && !pending->typed_value().empty()) {
    out.append(pending->typed_value());
  } else if (!pending || pending->kind() == ElementNode) {
    append_typed_value(source.locate(), out);
  } else if (pending->kind() == AttributeNode || pending->kind() == TextNode) {
    out.push_back(nodeStringValue(source, AtomicUntyped));
  }
}

sequence typed_value(const node& source) {
  sequence value;
  append_typed_value(source, value);
  return value;
}

void append_atomic_content(const sequence& items, sequence& out) {
  // Without nodes the whole sequence is appended at once, which lets an empty `out` share its
  // block instead of copying items.
  if (items.holds_no_node()) return out.append(items);
  for (const item& next : items) {
    if (next.is_node()) {
      append_typed_value(next.get_node(), out);
    } else {
      out.push_back(next);
    }
  }
}

void change_typed_value(const node& target, std::span<const atomic_value> values) {
  if (target.kind() != AttributeNode) target.require(ElementNode);
  const place where = target.clean();
  where.changeable_owner().change_value(where.index, values);
}

}  // namespace korvu::datamodel
