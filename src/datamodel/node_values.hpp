// The string value and the typed value of a node. Both borrow the tree's bytes where they can.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "datamodel/sequence.hpp"
#include "foundations/values/canonical_text.hpp"

namespace korvu::datamodel {

// A view of the tree, or else of `buffer`, in which several texts are joined. The node's content is
// taken as it stood at `when`.
std::string_view string_value(place where, std::string& buffer, moment when = present);

// The string value as a value of a textual type.
atomic_value nodeStringValue(place where, atomic_type type = AtomicString);
atomic_value nodeStringValue(const node& source, atomic_type type = AtomicString);
// The string value of a node or the canonical text of an atomic value, as an xs:string.
atomic_value string_of_item(const item& source);

// Hands `add` the text of the value content[position] in a run of values that becomes one text:
// after a blank if the item before it is a value too, a text as it is and another value in its
// canonical form.
template <typename Add>
void spell_value(std::span<const item> content, std::size_t position, Add add) {
  if (position > 0 && content[position - 1].is_atomic()) add(std::string_view(" "));
  const atomic_value& value = content[position].get_atomic();
  if (datatypes::is_textual(value.type())) {
    add(value.text());
  } else {
    add(std::string_view(datatypes::serialize_atomic_value(value)));
  }
}

// The stored typed value, or else the string value as one untyped item. An element without children
// has none, nor has a document, a namespace node, a processing instruction or a comment.
void append_typed_value(place where, sequence& out);
void append_typed_value(const node& source, sequence& out);
sequence typed_value(const node& source);
// Appends the typed value of each node, and each atomic value as it is.
void append_atomic_content(const sequence& items, sequence& out);

// Replaces the stored typed value of an element or an attribute.
void change_typed_value(const node& target, std::span<const atomic_value> values);

}  // namespace korvu::datamodel
