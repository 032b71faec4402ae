/*
 * Appends entries in document order to one array and their characters to one shared text buffer.
 * The open containers form a stack without storage of its own: `open_` is the innermost one, and
 * its parent link leads to the next. A container's first child and subtree end become final only
 * as attributes arrive and as it is closed. Typed values and declarations go into side rows keyed
 * by entry index, so they must be added while that index is the current one. Copying picks the
 * cheapest route that the source allows, and finish moves everything into the tree, which leaves
 * the builder spent.
 */
#include "datamodel/tree_builder.hpp"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "datamodel/attribute_names.hpp"
#include "datamodel/subtree_walk.hpp"
#include "foundations/error.hpp"

namespace korvu {
namespace {

// Bounds both the number of entries and the bytes of text, so that indexes, subtree ends and text
// offsets fit in 32 bits.
constexpr std::size_t size_limit = UINT32_MAX - 1;

[[noreturn]] void throw_too_large() {
  throw error::query(error::Datamodel, "The constructed tree is too large");
}

// One for all builders, because none runs while another is among the attributes of an element.
attribute_names& attached_names() {
  static attribute_names names;
  return names;
}

}  // namespace

void tree_builder::append(const tree_entry& entry) {
  if (size() == size_limit) throw_too_large();
  nodes_.entries.push_back(entry);
}

std::uint32_t tree_builder::append_text(std::string_view text) {
  const std::size_t start = nodes_.text.size();
  // Written as a subtraction because `start` never exceeds the limit, whereas a sum could
  // overflow.
  if (text.size() > size_limit - start) throw_too_large();
  nodes_.text.append(text);
  return start;
}

// The sizes are only hints, and a larger document still grows the vectors. For 1200 bytes this
// reserves 1200 bytes of text, 300 entries and 200 rows in each column of typed values.
void tree_builder::expect(std::size_t input_size) {
  constexpr std::size_t most = std::size_t{1} << 30;
  // The shortest markup of a node, and of a typed value (an attribute such as a="1").
  constexpr std::size_t bytes_per_node = 4;
  constexpr std::size_t bytes_per_value = 6;
  const std::size_t size = std::min(input_size, most);
  nodes_.text.reserve(size);
  nodes_.entries.reserve(size / bytes_per_node);
  typed_.owners.reserve(size / bytes_per_value);
  typed_.values.reserve(size / bytes_per_value);
  typed_.reread_owners.reserve(size / bytes_per_value);
  typed_.reread_types.reserve(size / bytes_per_value);
}

void tree_builder::open(node_kind kind, std::uint32_t name) {
  tree_entry entry{kind, 0, name, open_};
  open_ = size();
  // Provisional, since attach moves it past each attached node. An element at index 5 with two
  // attributes starts with 6 and ends with 8.
  entry.first_child = open_ + 1;
  append(entry);
}

void tree_builder::open_document(const any_uri& uri) {
  uri_ = uri;
  open(DocumentNode, 0);
}

void tree_builder::close() {
  tree_entry& closed = nodes_.entries[open_];
  closed.subtree_end = size();
  open_ = closed.parent;
}

void tree_builder::add_text(std::string_view text) {
  if (is_in_element()) {
    if (text.empty()) return;
    const tree_entry& last = nodes_.entries.back();
    // The parent must match too: in <a>x<b>y</b>z</a> the last entry before z is y, which belongs
    // to b, so z gets an entry of its own.
    if (last.kind == TextNode && last.parent == open_) return extend_leaf(text);
  }
  add_leaf(TextNode, 0, text);
}

// The constructors check the attributes that they are given, but not those that a document in their
// content contributes.
void tree_builder::attach(node_kind kind, std::uint32_t name) {
  node_index& first_child = nodes_.entries[open_].first_child;
  // Equal only while no child has been appended, because each attached node advances both numbers
  // by one.
  if (first_child == size()) {
    if (!checks_names_) {
      ++first_child;
    } else {
      // The first attached node, of either kind, starts a fresh set of names for this element.
      if (first_child++ == open_ + 1) attached_names().start_element();
      if (kind == AttributeNode) attached_names().add({name});
    }
  } else if (kind == AttributeNode) {
    throw error::query(error::Type_Error, bogus_finfo,
                       "Attributes must precede nodes in element content.");
  }
}

void tree_builder::add_leaf(node_kind kind, std::uint32_t name, std::string_view text) {
  // Must come before the entry is appended, since attach compares the first child with the current
  // size.
  if ((kind == AttributeNode || kind == NamespaceNode) && is_in_element()) attach(kind, name);
  tree_entry entry{kind, 0, name, open_};
  entry.text_start = append_text(text);
  entry.text_size = text.size();
  append(entry);
}

// Name and content share one stretch of text, and the entry's name field holds the length of the
// name. Target "pi" with text "x=1" is stored as "pix=1" with name 2 and size 5.
void tree_builder::add_named_leaf(node_kind kind, std::string_view name, std::string_view text) {
  add_leaf(kind, name.size(), name);
  extend_leaf(text);
}

// Works because the last leaf's text is also the end of the buffer, so the added bytes follow it
// directly.
void tree_builder::extend_leaf(std::string_view text) {
  append_text(text);
  nodes_.entries.back().text_size += text.size();
}

void tree_builder::add_copy(place source, moment when) {
  const node_kind kind = source.entry().kind;
  if (kind == TextNode) {
    add_text(source.owner.text(source.index));
  } else if (!source.entry().is_container()) {
    copy_leaf(source, when);
  } else if (kind == ElementNode && !source.owner.has_deletions()) {
    copy_range(source);
  } else {
    copy_living(source, when);
  }
}

// A copy keeps the text, and so reads it again as its source does.
void tree_builder::copy_values(place source, moment when) {
  // Rows go to the entry appended last, so callers copy an element's values before its attributes.
  if (const auto type = source.owner.reread_type(source.index, when))
    return add_reread_value(*type);
  for (const atomic_value& value : source.owner.stored_value(source.index, when)) add_value(value);
}

void tree_builder::copy_declarations(place source, node_index copy, bool is_root) {
  if (!source.owner.has_declarations()) return;
  if (!is_root) {
    for (const auto& [prefix, uri] : source.owner.declarations(source.index))
      declared_.add(copy, prefix, uri);
    return;
  }
  // The copy loses the ancestors of its root, so whatever they declared has to be stated on the
  // root itself.
  for (const declared_namespaces::binding* binding :
       source.owner.declarations_in_scope(source.index))
    declared_.add(copy, binding->prefix, binding->uri);
}

void tree_builder::copy_leaf(place source, moment when) {
  const tree_entry& leaf = source.entry();
  add_leaf(leaf.kind, leaf.name, source.owner.nodes().text_of(leaf));
  copy_values(source, when);
}

// The entries keep their distances, so every index moves by the same amount.
void tree_builder::copy_range(place source) {
  // May wrap when the source index is the larger one, and the additions below wrap back. Copying
  // index 10 to index 4 shifts by -6, so its child at 11 lands at 5.
  const node_index shift = size() - source.index;
  const node_index end = source.entry().subtree_end;
  for (node_index index = source.index; index < end; ++index) {
    tree_entry entry = source.owner[index];
    // The flags refer to side tables of the source tree. The copy earns its own when its tree is
    // built.
    entry.flags = 0;
    entry.parent = index == source.index ? open_ : entry.parent + shift;
    if (entry.is_container()) {
      entry.first_child += shift;
      entry.subtree_end += shift;
      // The entry is not appended yet, so size() is the index that it will get.
      copy_declarations({source.owner, index}, size(), index == source.index);
    } else {
      entry.text_start = append_text(source.owner.nodes().text_of(entry));
    }
    append(entry);
    copy_values({source.owner, index}, present);
  }
}

void tree_builder::copy_living(place source, moment when) {
  const node_index outer = open_;
  for (subtree_walk walk(source, when); walk.advance();) {
    const place current = walk.current();
    const node_kind kind = current.entry().kind;
    // Skips both the entering and the leaving step, so the close below stays paired with an open.
    if (kind == DocumentNode && outer != no_parent) continue;
    if (walk.is_leaving()) {
      close();
    } else if (kind == DocumentNode) {
      open_document(source.owner.uri());
    } else if (kind == ElementNode) {
      copy_declarations(current, size(), current.index == source.index);
      open_element({current.entry().name});
      copy_values(current, walk.when());
      // After the element's own values, which would otherwise land on its last attribute.
      walk.for_each_attached([&](place attached) { copy_leaf(attached, walk.when()); });
    } else if (kind == TextNode && open_ == outer) {
      // Reached for texts directly under a document that is left out; they may join a text already
      // in the outer element.
      add_text(source.owner.text(current.index));
    } else {
      copy_leaf(current, walk.when());
    }
  }
}

ref<tree> tree_builder::finish(docid document) && {
  if (has_later_values_) sort_values();
  ref<tree> built =
      make_ref<tree>(std::move(nodes_), document, std::move(typed_), std::move(declared_));
  if (uri_) built->set_uri(*uri_);
  return built;
}

// Sorts row numbers first so that both columns move together: owners 4, 5, 3 give the order 2, 0,
// 1. Being stable, it keeps several values of one owner in sequence. The reread rows need no
// sorting, because they are only ever added for the last node.
void tree_builder::sort_values() {
  std::vector<std::size_t> order(typed_.owners.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return typed_.owners[a] < typed_.owners[b];
  });
  typed_values sorted;
  sorted.owners.reserve(order.size());
  sorted.values.reserve(order.size());
  for (const std::size_t row : order) sorted.add(typed_.owners[row], std::move(typed_.values[row]));
  typed_.owners = std::move(sorted.owners);
  typed_.values = std::move(sorted.values);
}

}  // namespace korvu
