#include "datamodel/draft.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datamodel/node_values.hpp"
#include "datamodel/tree_builder.hpp"
#include "foundations/error.hpp"
#include "foundations/memos.hpp"
#include "foundations/monitor.hpp"
#include "foundations/platform.hpp"

namespace korvu {
namespace {

// The string values that drafts remember, which few of them do. It outlives every draft.
std::unordered_map<const draft*, atomic_value>& remembered_strings() {
  static auto* strings = new std::unordered_map<const draft*, atomic_value>;
  return *strings;
}

// The errors of the few drafts whose numbering failed.
std::unordered_map<const draft*, std::exception_ptr>& failed_builds() {
  static auto* failures = new std::unordered_map<const draft*, std::exception_ptr>;
  return *failures;
}

// The allocator keeps the small blocks of released children for itself, while a large tree grows in
// pages of its own, so the two would add up. Giving the free pages back after each batch of
// children lets the tree take their place.
void give_back_now_and_then(std::size_t released) {
  constexpr std::size_t batch = 65536;
  if (released % batch == 0) platform::give_memory_back();
}

bool lacks_a_default(const declared_namespaces::binding& binding) {
  return binding.prefix.empty() && binding.uri.empty();
}

}  // namespace

node draft::make(node_kind kind, std::uint32_t name, std::span<const item> items,
                 std::size_t typed_start, bool typed_is_content,
                 std::span<const declared_namespaces::binding> declared) {
  // The absence of a default namespace, which most constructed elements have, takes no room.
  const bool lacks_default = std::any_of(declared.begin(), declared.end(), lacks_a_default);
  const std::size_t rows = declared.size() - (lacks_default ? 1 : 0);
  if (rows > UINT16_MAX)
    throw error::query(error::Wrong_Args, "An element declares too many namespaces");
  monitor::count_nodes(1);
  void* block = ::operator new(sizeof(draft) + (items.size() + 2 * rows) * sizeof(item));
  try {
    return node(*::new (block) draft(kind, name, items, typed_start, typed_is_content, declared));
  } catch (...) {
    ::operator delete(block);
    throw;
  }
}

node draft::make_built(node_kind kind, std::uint32_t name, ref<tree> built) {
  node made = make(kind, name, {});
  const draft& record = *made.pending();
  record.tree_ = std::move(built);
  record.awaits_place_ = true;
  return made;
}

draft::draft(node_kind kind, std::uint32_t name, std::span<const item> items,
             std::size_t typed_start, bool typed_is_content,
             std::span<const declared_namespaces::binding> declared)
    : name_(name),
      made_at_(tree::now()),
      size_(items.size()),
      typed_start_(typed_start),
      kind_(kind),
      typed_is_content_(typed_is_content) {
  std::uninitialized_copy(items.begin(), items.end(), this->items());
  item* next = this->items() + size_;
  for (const auto& binding : declared) {
    if (lacks_a_default(binding)) {
      lacks_default_ = true;
      continue;
    }
    ::new (next++) item(item::of<AtomicString>(binding.prefix));
    ::new (next++) item(item::of<AtomicString>(binding.uri));
    ++declared_;
  }
}

// Once a child's subtree is in the tree, nothing can read a child that only this draft holds, so it
// goes at once rather than with the rest of the content.
bool draft::release_if_unshared(item& part) {
  if (!part.is_node()) return false;
  const draft* inner = part.get_node().pending();
  if (!inner || inner->is_shared()) return false;
  part = item();
  return true;
}

void draft::drop_items() const {
  std::destroy_n(items() + size_, 2 * std::exchange(declared_, 0));
  typed_start_ = 0;
  std::destroy_n(items(), std::exchange(size_, 0));
}

docid draft::take_place() const {
  if (document_ == unplaced) document_ = nodeids::new_docid();
  return document_;
}

// Numbering releases the content as it goes, so a build that fails cannot be tried again: the
// draft keeps its failure instead, which a later use meets as the first one did.
const tree& draft::number() const {
  if (has_failed_) std::rethrow_exception(failed_builds().at(this));
  if (awaits_place_) {
    tree_->take_document(take_place());
    awaits_place_ = false;
    forget_string_value();
  } else if (!tree_) {
    try {
      tree_ = build(take_place(), true);
    } catch (...) {
      failed_builds()[this] = std::current_exception();
      has_failed_ = true;
      throw;
    }
    forget_string_value();
    drop_items();
  }
  return *tree_;
}

void draft::start(tree_builder& builder) const {
  const std::span<const item> parts = content();
  if (kind_ == DocumentNode) {
    builder.open_document(parts[0].get_atomic().get<AtomicAnyURI>());
  } else if (kind_ == ElementNode) {
    builder.open_element({name_});
    if (lacks_default_) builder.add_declaration({}, {});
    const item* declared = items() + size_;
    for (std::size_t row = 0; row < declared_; ++row, declared += 2)
      builder.add_declaration(declared[0].get_atomic().text(), declared[1].get_atomic().text());
  } else if (kind_ == TextNode) {
    builder.add_text(parts[0].get_atomic().text());
  } else if (kind_ == NamespaceNode || kind_ == ProcessingInstructionNode) {
    builder.add_named_leaf(kind_, parts[0].get_atomic().text(), parts[1].get_atomic().text());
  } else {
    builder.add_leaf(kind_, name_, {});
    for (std::size_t position = 0; position < parts.size(); ++position) {
      datamodel::spell_value(parts, position,
                             [&](std::string_view text) { builder.extend_leaf(text); });
    }
  }
  for (const item& value : typed_value()) builder.add_value(value.get_atomic());
}

ref<tree> draft::build(docid document, bool releases) const {
  tree_builder builder;
  copy_into(builder, true, releases);
  return std::move(builder).finish(document);
}

void draft::copy_into(tree_builder& builder, bool is_root, bool releases) const {
  struct unfinished {
    const draft* container;
    std::size_t next;
  };
  std::vector<unfinished> stack;
  std::size_t released = 0;

  const auto enter = [&](const draft& entered) {
    if (const tree* done = entered.built()) return builder.add_copy({*done, 0}, present);
    // A document within content contributes only its children.
    const bool is_this_root = is_root && &entered == this;
    if (entered.kind_ != DocumentNode || is_this_root) entered.start(builder);
    if (entered.kind_ == DocumentNode) stack.push_back({&entered, 1});
    if (entered.kind_ == ElementNode) stack.push_back({&entered, 0});
  };

  enter(*this);
  while (!stack.empty()) {
    const draft& container = *stack.back().container;
    const std::span<const item> parts = container.content();
    const std::size_t position = stack.back().next++;
    // Spelling a value looks at the item before it, so the release stays one item behind.
    if (releases && stack.size() == 1 && position > 1 && release_if_unshared(items()[position - 2]))
      give_back_now_and_then(++released);
    if (position == parts.size()) {
      if (container.kind_ == ElementNode || (is_root && &container == this)) builder.close();
      stack.pop_back();
    } else if (parts[position].is_atomic()) {
      datamodel::spell_value(parts, position,
                             [&](std::string_view text) { builder.add_text(text); });
    } else if (const draft* inner = parts[position].get_node().pending()) {
      enter(*inner);
    } else {
      builder.add_copy(parts[position].locate(), container.made_at_);
    }
  }
}

std::size_t draft::extent(std::size_t enough) const {
  if (const tree* done = built()) return done->nodes().entries.size();
  std::size_t nodes = 0;
  std::vector<const draft*> waiting{this};
  while (!waiting.empty() && nodes <= enough) {
    const draft& next = *waiting.back();
    waiting.pop_back();
    ++nodes;
    for (const item& part : next.content()) {
      if (nodes > enough) break;
      if (!part.is_node()) {
        ++nodes;
      } else if (const draft* inner = part.get_node().pending()) {
        if (const tree* done = inner->built()) {
          nodes += done->nodes().entries.size();
        } else {
          waiting.push_back(inner);
        }
      } else {
        const place where = part.locate();
        nodes += where.owner.after(where.index) - where.index;
      }
    }
  }
  return nodes;
}

atomic_value draft::string_value() const {
  if (has_string_value_ && memos_may_answer()) return remembered_strings().at(this);
  std::string text;
  append_string_value(text);
  atomic_value value = atomic_value::copy_text(AtomicString, text);
  if (!memos_may_answer()) return value;
  remembered_strings()[this] = value;
  has_string_value_ = true;
  return value;
}

void draft::forget_string_value() const {
  if (!has_string_value_) return;
  has_string_value_ = false;
  remembered_strings().erase(this);
}

void draft::forget_failure() const {
  if (!has_failed_) return;
  has_failed_ = false;
  failed_builds().erase(this);
}

void draft::append_string_value(std::string& out) const {
  std::string buffer;
  if (awaits_place_) {
    out += datamodel::string_value({*tree_, 0}, buffer);
    return;
  }
  // Each level is a document or an element, and the place in its content where the walk goes on.
  std::vector<std::pair<const draft*, std::size_t>> stack{{this, kind_ == DocumentNode ? 1 : 0}};
  const auto append = [&](std::string_view text) { out += text; };
  while (!stack.empty()) {
    const draft& container = *stack.back().first;
    const std::span<const item> parts = container.content();
    const std::size_t position = stack.back().second++;
    if (position == parts.size()) {
      stack.pop_back();
    } else if (parts[position].is_atomic()) {
      datamodel::spell_value(parts, position, append);
    } else if (const draft* inner = parts[position].get_node().pending()) {
      if (const tree* done = inner->built()) {
        out += datamodel::string_value({*done, 0}, buffer);
      } else if (inner->kind_ == TextNode) {
        out += inner->content()[0].get_atomic().text();
      } else if (inner->kind_ == ElementNode || inner->kind_ == DocumentNode) {
        stack.emplace_back(inner, inner->kind_ == DocumentNode ? 1 : 0);
      }
    } else if (const place where = parts[position].locate();
               where.entry().kind == TextNode || where.entry().is_container()) {
      out += datamodel::string_value(where, buffer, container.made_at_);
    }
  }
}

}  // namespace korvu
