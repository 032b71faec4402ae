/*
 * Makes nodes by handing their content items to draft::make; elements and attributes add where the
 * typed value starts and whether it is content too. An element's attributes are first counted or
 * moved to the front and checked for repeated names, and what follows them decides how the draft
 * is made. An attribute with nodes in its content is reduced to one string. nodeDeepCopy differs
 * in that it builds a finished tree at once.
 */
#include "datamodel/constructors.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "datamodel/attribute_names.hpp"
#include "datamodel/draft.hpp"
#include "datamodel/node_values.hpp"
#include "datamodel/tree_builder.hpp"
#include "foundations/error.hpp"

namespace korvu::datamodel {
namespace {

bool all_atomic(std::span<const item> items) {
  return std::all_of(items.begin(), items.end(), [](const item& each) { return each.is_atomic(); });
}

void require_distinct_names(std::span<const item> attributes) {
  if (attributes.size() < 2) return;
  static attribute_names names;
  // The set outlives this call, so each element has to start it afresh before its names go in.
  names.start_element();
  for (const item& attribute : attributes) names.add(attribute.get_node().attribute_name());
}

// The typed value follows `items`, and is content too if `is_content` says so.
node with_typed_value(node_kind kind, std::uint32_t name, sequence items,
                      std::span<const atomic_value> typed_value, bool is_content) {
  // Taken before the values are appended, so it marks the border: two items and one value give a
  // start of 2 in a sequence of 3.
  const std::size_t typed_start = items.size();
  for (const atomic_value& value : typed_value) items.push_back(value);
  return draft::make(kind, name, items, typed_start, is_content);
}

// Null for an atomic value, for a node of another kind and for a text that is no longer pending,
// so callers can use the result as a test.
const draft* pending_text(const item& part) {
  if (!part.is_node()) return nullptr;
  const draft* pending = part.get_node().pending();
  return pending && pending->kind() == TextNode ? pending : nullptr;
}

// An element holds a copy of each text in its content, so a text that has no tree yet can give its
// value instead, which spares the element a record for it. Not beside an atomic value or another
// such text, though, where a blank would then come between the two.
sequence with_texts_as_values(std::span<const item> content) {
  sequence arranged(content);
  const auto can_join = [&](std::size_t position) {
    return position >= content.size() ||
           (!content[position].is_atomic() && !pending_text(content[position]));
  };
  for (std::size_t position = 0; position < content.size(); ++position) {
    const draft* text = pending_text(content[position]);
    // Neighbours are looked up in `content`, not in `arranged`, so an earlier replacement does not
    // affect the test. With text, element, text both texts become values; with two pending texts
    // side by side neither does.
    if (text && (position == 0 || can_join(position - 1)) && can_join(position + 1)) {
      arranged.edit()[position] = text->content().front();
    }
  }
  return arranged;
}

node text_holder(node_kind kind, const item& text) { return draft::make(kind, 0, {&text, 1}); }

node named_text_holder(node_kind kind, std::string_view name, std::string_view text) {
  const std::array parts{item::of<AtomicString>(name), item::of<AtomicString>(text)};
  return draft::make(kind, 0, parts);
}

}  // namespace

node docNode(const any_uri& uri, std::span<const item> children) {
  sequence content = item::of<AtomicAnyURI>(uri);
  for (const item& child : children) {
    if (!child.is_node()) {
      throw error::query(error::Wrong_Args, "Document node cannot contain values");
    }
    content.push_back(child);
  }
  return draft::make(DocumentNode, 0, content);
}

node elemNode(relem_symbol name, std::span<const item> content,
              std::span<const declared_namespaces::binding> declared) {
  const std::size_t attributes = count_leading_attributes(content);
  require_distinct_names(content.first(attributes));
  // Holds for an element without content too. With one attribute and the values 1 and 2, the typed
  // value starts at position 1.
  if (all_atomic(content.subspan(attributes))) {
    return draft::make(ElementNode, name.id, content, attributes, true, declared);
  }
  // With no pending text there is nothing to replace, so the copy into a new sequence is spared.
  if (std::none_of(content.begin(), content.end(), pending_text)) {
    return draft::make(ElementNode, name.id, content, content.size(), false, declared);
  }
  const sequence arranged = with_texts_as_values(content);
  return draft::make(ElementNode, name.id, arranged, arranged.size(), false, declared);
}

node elemNodeWithValue(relem_symbol name, std::span<const item> content,
                       std::span<const atomic_value> typed_value) {
  sequence arranged(content);
  const std::span<item> items = arranged.edit();
  // Each pass gathers one kind at `start` and keeps the order within both groups, so child,
  // attribute, namespace becomes namespace, attribute, child. The result is where the rest begins.
  const auto move_forward = [&](auto start, node_kind kind) {
    return std::stable_partition(start, items.end(),
                                 [kind](const item& each) { return each.is(kind); });
  };
  const auto attributes = move_forward(items.begin(), NamespaceNode);
  const auto children = move_forward(attributes, AttributeNode);
  require_distinct_names({attributes, children});
  const bool is_childless = children == items.end();
  return with_typed_value(ElementNode, name.id, std::move(arranged), typed_value, is_childless);
}

node attrNode(rattr_symbol name, std::span<const item> content) {
  if (all_atomic(content)) return draft::make(AttributeNode, name.id, content, 0, true);
  // At least one item is not atomic here, so a lone item can be asked for its node, whose string
  // value needs no joining.
  const item text = content.size() == 1 ? nodeStringValue(content.front().get_node())
                                        : item::of<AtomicString>(value_to_untyped(content));
  return draft::make(AttributeNode, name.id, {&text, 1});
}

node attrNodeWithValue(rattr_symbol name, std::string_view text,
                       std::span<const atomic_value> typed_value) {
  sequence content;
  if (!text.empty()) content.push_back(item::of<AtomicString>(text));
  // An empty text has added no item, so the typed value starts at 0 and counts as content; after
  // the text "01" it starts at 1.
  return with_typed_value(AttributeNode, name.id, std::move(content), typed_value, text.empty());
}

node textNode(atomic_value text) { return text_holder(TextNode, std::move(text)); }

node textNode(std::string_view text) { return text_holder(TextNode, item::of<AtomicString>(text)); }

node commentNode(std::string_view text) {
  return text_holder(CommentNode, item::of<AtomicString>(text));
}

node nsNode(std::string_view prefix, const namespace_uri& uri) {
  return named_text_holder(NamespaceNode, prefix, uri.text);
}

node piNode(std::string_view target, std::string_view value) {
  return named_text_holder(ProcessingInstructionNode, target, value);
}

node nodeDeepCopy(const node& original) {
  tree_builder builder;
  builder.add_copy(readable(original).locate(), present);
  // The root of the copy is the first entry of its new tree, hence the index 0.
  return {*std::move(builder).finish(nodeids::new_docid()), 0};
}

std::size_t count_leading_attributes(std::span<const item> content) {
  // From the end, because the message names the last item that stands before an attribute.
  std::size_t count = content.size();
  while (count > 0 && !content[count - 1].is(AttributeNode)) --count;
  // For attribute, 5, attribute, element the count begins at 3, and the walk back stops at the 5
  // and reports an atomic value. It ends without an error if only attributes stand before the
  // count.
  for (std::size_t position = count; position-- > 0;) {
    if (content[position].is(AttributeNode)) continue;
    throw error::query(error::Type_Error, bogus_finfo,
                       content[position].is_node()
                           ? "Attributes must precede nodes in element content."
                           : "Attributes must precede atomic values in element content.");
  }
  return count;
}

std::string attrBuildContent(std::span<const item> texts) {
  if (!std::all_of(texts.begin(), texts.end(),
                   [](const item& each) { return each.is(TextNode); })) {
    throw error::query(error::Internal_Error, "Content of an attribute is not text");
  }
  return value_to_untyped(texts);
}

std::string value_to_untyped(std::span<const item> content) {
  std::string joined;
  for (std::size_t position = 0; position < content.size(); ++position) {
    const item& part = content[position];
    // Unlike in an element, a node other than a text stands apart from its neighbours too.
    const bool is_apart = position > 0 && !part.is(TextNode) && !content[position - 1].is(TextNode);
    // Two adjacent values get their blank from spell_value, so only pairs with a node in them are
    // handled here. The values 1 and 2 before an element with the text x give "1 2 x".
    if (is_apart && (part.is_node() || content[position - 1].is_node())) joined += ' ';
    if (part.is_node()) {
      joined += nodeStringValue(part.get_node()).text();
    } else {
      spell_value(content, position, [&](std::string_view text) { joined += text; });
    }
  }
  return joined;
}

}  // namespace korvu::datamodel
