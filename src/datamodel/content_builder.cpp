#include "datamodel/content_builder.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "datamodel/constructors.hpp"
#include "datamodel/draft.hpp"
#include "datamodel/node_values.hpp"
#include "foundations/assertion.hpp"

namespace korvu {
namespace {

// A constructed node of at most this many nodes is copied into the tree as it comes. A larger one
// may be the tree of an earlier level of a recursion, and copying it at every level would cost the
// square of the depth; the plain constructors hold it uncopied instead.
constexpr std::size_t copied_extent = 64;

// Below this many items of content, the children of an element are nodes of their own: a tree
// costs more than a few of them.
constexpr std::size_t items_before_building = 8;

// Most content that is built in place nests a few levels deep.
constexpr std::size_t usual_depth = 4;

// Content that goes into the tree as the plain constructors would put it there.
bool is_copied_as_it_comes(const node& part) {
  const draft* pending = part.pending();
  if (!pending) return true;
  const node_kind kind = pending->kind();
  return (kind != ElementNode && kind != DocumentNode) ||
         pending->extent(copied_extent) <= copied_extent;
}

}  // namespace

content_builder::content_builder(relem_symbol root,
                                 std::span<const declared_namespaces::binding> declared) {
  levels_.reserve(usual_depth);
  levels_.push_back({.name = root, .declared = declared});
}

content_builder::content_builder(const any_uri& uri,
                                 function_ref<node(std::span<const item>)> plain)
    : document_(uri), plain_document_(plain) {
  levels_.reserve(usual_depth);
  levels_.push_back({});
}

bool content_builder::level::adds_attribute(std::uint32_t name) {
  constexpr std::size_t searched = 16;
  if (many_attributes) return many_attributes->insert(name).second;
  if (std::find(attributes.begin(), attributes.end(), name) != attributes.end()) return false;
  attributes.push_back(name);
  if (attributes.size() > searched) many_attributes.emplace(attributes.begin(), attributes.end());
  return true;
}

void content_builder::add(const item& part) {
  if (is_building() && takes(part)) return;
  if (is_building()) collect_again();
  levels_.back().collected.push_back(part);
}

void content_builder::add_text(const atomic_value& text) {
  if (!is_building()) return levels_.back().collected.push_back(datamodel::textNode(text));
  level& open = levels_.back();
  KORVU_ASSERT(open.collected.empty());
  write_values(open);
  open.has_content = open.has_nodes = true;
  tree_->add_text(text.text());
}

bool content_builder::open_element(relem_symbol name,
                                   std::span<const declared_namespaces::binding> declared) {
  if (has_gone_back_) return false;
  // A document most often holds one large element, which it builds at once.
  const bool is_early = !document_ && levels_.front().collected.size() < items_before_building;
  if (!is_building() && (is_early || !start_building())) return false;
  level& open = levels_.back();
  write_values(open);
  open.has_content = open.has_nodes = true;
  levels_.push_back({.name = name, .entry = tree_->size(), .declared = declared});
  open_in_tree(levels_.back());
  return true;
}

void content_builder::open_in_tree(const level& opened) {
  tree_->open_element(opened.name);
  for (const auto& [prefix, uri] : opened.declared) tree_->add_declaration(prefix, uri);
}

void content_builder::close_element() {
  KORVU_ASSERT(levels_.size() > 1);  // the root closes in finish
  level closed = std::move(levels_.back());
  levels_.pop_back();
  if (is_building()) return close_in_tree(closed);
  levels_.back().collected.push_back(make_collected(closed));
}

node content_builder::finish() && {
  KORVU_ASSERT(levels_.size() == 1);  // every child is closed
  level& root = levels_.front();
  if (!is_building()) return make_collected(root);
  close_in_tree(root);
  return draft::make_built(document_ ? DocumentNode : ElementNode, root.name.id,
                           std::move(*tree_).finish(unplaced));
}

bool content_builder::start_building() {
  KORVU_ASSERT(!is_building() && !has_gone_back_ && levels_.size() == 1);
  level& root = levels_.front();
  const sequence collected = std::exchange(root.collected, {});
  tree_.emplace();
  tree_->leave_names_to_caller();
  if (document_) {
    tree_->open_document(*document_);
  } else {
    open_in_tree(root);
  }
  for (std::size_t position = 0; position < collected.size(); ++position) {
    if (takes(collected[position])) continue;
    collect_again();
    root.collected.append(collected.slice(position));
    return false;
  }
  return true;
}

bool content_builder::takes(const item& part) {
  KORVU_ASSERT(is_building());
  level& open = levels_.back();
  // A document refuses values and attributes, as its plain constructor says.
  const bool is_document = document_ && levels_.size() == 1;
  if (is_document && (part.is_atomic() || part.is(AttributeNode))) return false;
  if (part.is_atomic()) {
    open.values.push_back(part);
    open.has_content = true;
    return true;
  }
  if (!part.is_node()) return false;
  const node& added = part.get_node();
  if (added.kind() == AttributeNode) return takes_attribute(added);
  if (!is_copied_as_it_comes(added)) return false;
  write_values(open);
  open.has_content = open.has_nodes = true;
  if (const draft* pending = added.pending()) {
    pending->copy_into(*tree_);
  } else {
    tree_->add_copy(added.locate(), present);
  }
  return true;
}

bool content_builder::takes_attribute(const node& attribute) {
  level& open = levels_.back();
  if (open.has_content || !open.adds_attribute(attribute.attribute_name().id)) return false;
  if (const draft* pending = attribute.pending()) {
    pending->copy_into(*tree_);
  } else {
    tree_->add_copy(attribute.locate(), present);
  }
  return true;
}

// A run of values becomes one text, with a blank between two values.
void content_builder::write_values(level& open) {
  if (open.values.empty()) return;
  std::string text;
  for (std::size_t position = 0; position < open.values.size(); ++position) {
    datamodel::spell_value(open.values, position, [&](std::string_view part) { text += part; });
  }
  open.values = {};
  tree_->add_text(text);
}

// Where the content after the attributes is all values, they are also the typed value.
void content_builder::close_in_tree(level& open) {
  KORVU_ASSERT(open.collected.empty() && (open.has_content || !open.has_nodes));
  if (!open.has_nodes) {
    for (const item& value : open.values) tree_->add_later_value(open.entry, value.get_atomic());
  }
  write_values(open);
  tree_->close();
}

// Each open element takes the nodes of its content from the tree, all but the child that is open
// inside it, and keeps the values that end its content.
void content_builder::collect_again() {
  KORVU_ASSERT(is_building() && !has_gone_back_);
  for (std::size_t depth = levels_.size(); depth-- > 0;) tree_->close();
  const ref<const tree> built = std::move(*tree_).finish(unplaced);
  tree_.reset();
  has_gone_back_ = true;
  for (std::size_t depth = 0; depth < levels_.size(); ++depth) {
    level& open = levels_[depth];
    const bool is_innermost = depth + 1 == levels_.size();
    const node_index end =
        is_innermost ? (*built)[open.entry].subtree_end : levels_[depth + 1].entry;
    bool has_content_nodes = !is_innermost;  // the open child
    for (node_index part = open.entry + 1; part < end; part = built->after(part)) {
      open.collected.push_back(node(*built, part));
      has_content_nodes |= (*built)[part].kind != AttributeNode;
    }
    // The tree keeps neither an empty text nor anything of an empty document, which the plain
    // constructors still count as nodes after the attributes: an empty text stands for them.
    if (open.has_nodes && !has_content_nodes) open.collected.push_back(datamodel::textNode(""));
    open.collected.append(std::exchange(open.values, {}));
  }
}

node content_builder::make_collected(const level& closed) const {
  if (document_ && &closed == &levels_.front()) return (*plain_document_)(closed.collected);
  return datamodel::elemNode(closed.name, closed.collected, closed.declared);
}

}  // namespace korvu
