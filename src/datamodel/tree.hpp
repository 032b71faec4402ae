// A numbered tree: a flat_tree with resolved names, and its place in document order.
//
// Entries never move and text never changes, so an index stays valid and a view of the text can be
// borrowed for as long as the tree is held. Deletion only marks entries. Each mark records its
// moment, which lets a constructed node copy its content later as it stood at construction.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "datamodel/nodeid.hpp"
#include "foundations/memos.hpp"
#include "foundations/syntax/model.hpp"
#include "foundations/values/atomic_value.hpp"
#include "parsing/xml/flat_tree.hpp"

namespace korvu {

// The bits of tree_entry::flags. A loader hands over entries with none of them set.
namespace entry_flag {
inline constexpr std::uint8_t deleted = 0x80;
inline constexpr std::uint8_t unwrapped = 0x40;  // deleted alone: its children took its place
inline constexpr std::uint8_t typed = 0x20;      // has rows among the typed values
inline constexpr std::uint8_t reread = 0x10;     // its typed value is its text, read again
}  // namespace entry_flag

// What an element takes from the nearest element at or above it that states it. Namespace
// declarations are taken from every such element, each found from the one below it.
enum class inherited : std::uint8_t { lang, base, declarations };

// The number of deletions that the run has made so far.
using moment = std::uint32_t;
inline constexpr moment present = UINT32_MAX;

// The typed values of a tree's elements and attributes: one row for each value, sorted by owner.
//
// A value that the node's own text spells, in a type whose reading needs no namespaces, is read
// again from that text whenever it is asked for. Such a node has a row of its own that holds only
// the type, and costs 5 bytes rather than 28.
struct typed_values {
  std::vector<node_index> owners;
  std::vector<atomic_value> values;
  std::vector<node_index> reread_owners;
  std::vector<atomic_type> reread_types;

  void add(node_index owner, atomic_value value) {
    owners.push_back(owner);
    values.push_back(std::move(value));
  }
  void add_reread(node_index owner, atomic_type type) {
    reread_owners.push_back(owner);
    reread_types.push_back(type);
  }
};

// The typed value of a node, as rows of the table or as one value read again. It points into
// itself, and so stays where it is made.
class stored_value_of {
 public:
  stored_value_of() = default;
  explicit stored_value_of(std::span<const atomic_value> rows) : rows_(rows) {}
  explicit stored_value_of(atomic_value reread) : reread_(std::move(reread)), rows_(&reread_, 1) {}
  stored_value_of(const stored_value_of&) = delete;

  std::span<const atomic_value> values() const { return rows_; }
  const atomic_value* begin() const { return rows_.data(); }
  const atomic_value* end() const { return rows_.data() + rows_.size(); }
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }

 private:
  atomic_value reread_;
  std::span<const atomic_value> rows_;
};

// The namespace declarations that loaded elements had. No name may need one, but content such as
// an xsi:type value can, so the writer declares them again. One row for each, sorted by owner.
//
// That an element has no default namespace is a binding too, of the empty prefix to no
// namespace, since an unprefixed QName in its content means something else under a default one.
// A document that declares any namespace has such a row on its root element unless that declares
// a default of its own, so every loaded element finds its default, or its lack of one, in scope.
struct declared_namespaces {
  struct binding {
    std::string prefix;  // empty for the default namespace
    std::string uri;
  };
  std::vector<node_index> owners;
  std::vector<binding> bindings;

  void add(node_index owner, std::string_view prefix, std::string_view uri) {
    owners.push_back(owner);
    bindings.push_back({std::string(prefix), std::string(uri)});
  }
  // Of the owner with the largest index, which must be `owner`.
  void remove_last(node_index owner) {
    while (!owners.empty() && owners.back() == owner) {
      owners.pop_back();
      bindings.pop_back();
    }
  }
  // Adds the row for the root element of a loaded document whose rows are complete.
  void keep_absent_default(const flat_tree& document);
};

class tree : public ref_counted {
 public:
  // The tree of a loader, which takes the next document identifier. Elements and attributes bear
  // the ids of resolved symbols, and no text is empty. Only projection leaves texts adjacent. Its
  // texts came through the document reader, which refused any byte that is no XML character. Its
  // root is given the row of an absent default namespace where it needs one.
  tree(flat_tree nodes, const any_uri& uri, typed_values typed = {},
       declared_namespaces declared = {});
  // A tree without a URI.
  tree(flat_tree nodes, docid document, typed_values typed, declared_namespaces declared = {});

  docid document() const { return document_; }
  // Of a tree that was built before its nodes had a place in document order.
  void take_document(docid document) { document_ = document; }
  // Of the root, when that is a document node.
  const any_uri& uri() const;
  void set_uri(const any_uri& uri);

  const tree_entry& operator[](node_index node) const { return nodes_.entries[node]; }
  node_index after(node_index node) const { return nodes_.after(node); }

  // The content of a node that is neither a document nor an element.
  std::string_view text(node_index leaf) const {
    const tree_entry& entry = (*this)[leaf];
    const std::string_view whole = nodes_.text_of(entry);
    const bool is_named = entry.kind == NamespaceNode || entry.kind == ProcessingInstructionNode;
    return is_named ? whole.substr(entry.name) : whole;
  }
  // The target of a processing instruction or the prefix of a namespace node.
  std::string_view leaf_name(node_index leaf) const {
    return nodes_.text_of((*this)[leaf]).substr(0, (*this)[leaf].name);
  }
  const flat_tree& nodes() const { return nodes_; }
  // Whether every text is known to be made of XML characters. Typed values are not texts.
  bool has_checked_text() const { return has_checked_text_; }
  bool has_typed_values() const { return side_ && !side_->typed.owners.empty(); }

  // Whether the node is an attribute or a namespace node of an element, as opposed to a child.
  bool is_attached(node_index node) const {
    const tree_entry& entry = (*this)[node];
    return (entry.kind == AttributeNode || entry.kind == NamespaceNode) &&
           entry.parent != no_parent && node < (*this)[entry.parent].first_child;
  }

  // The typed value that validation or construction gave the node. It lapses when an element
  // loses a text child.
  stored_value_of stored_value(node_index node, moment when = present) const {
    if (!((*this)[node].flags & (entry_flag::typed | entry_flag::reread))) return {};
    return find_stored_value(node, when);
  }
  // The type in which the node's text is read again for its typed value, if it is.
  std::optional<atomic_type> reread_type(node_index node, moment when = present) const;
  void change_value(node_index node, std::span<const atomic_value> values);

  // Those of the element itself.
  std::span<const declared_namespaces::binding> declarations(node_index element) const;
  // Those of the element and its ancestors, the nearest of each prefix first.
  std::vector<const declared_namespaces::binding*> declarations_in_scope(node_index element) const;
  bool has_declarations() const { return side_ && !side_->declared.owners.empty(); }

  // Newest first.
  std::vector<model_ptr>& annotations(node_index node);

  // What the node inherits as `what`, as a number that is never 0: `own(holder)` says what a node
  // has of its own, 0 for nothing, and the walk goes up through the nodes that `can_hold` while
  // they have nothing. Each lookup remembers its answer for the nodes that it passed, so that the
  // lookups for all the nodes of a deep tree take linear time together; a deletion forgets them.
  template <typename Holds, typename Own>
  node_index inherited_answer(inherited what, node_index node, Holds can_hold, Own own) const {
    const bool remembers = memos_may_answer();
    const std::span<node_index> answers =
        remembers ? inherited_from(what) : std::span<node_index>();
    node_index answer = no_parent;
    node_index holder = node;
    for (; can_hold(holder); holder = (*this)[holder].parent) {
      if (remembers && answers[holder] != 0) {
        answer = answers[holder];
        break;
      }
      if (const node_index found = own(holder); found != 0) {
        answer = found;
        break;
      }
    }
    if (!remembers) return answer;
    for (node_index passed = node; passed != holder; passed = (*this)[passed].parent)
      answers[passed] = answer;
    if (can_hold(holder)) answers[holder] = answer;
    return answer;
  }

  bool has_deletions() const { return side_ && !side_->deleted_at.empty(); }
  bool is_deleted(node_index node) const { return (*this)[node].flags & entry_flag::deleted; }
  bool was_deleted(node_index node, moment when) const {
    return is_deleted(node) && side_->deleted_at[node] < when;
  }
  // The last moment at which the node was alive. A deleted node keeps the content it had then.
  moment last_alive(node_index node) const {
    return is_deleted(node) ? side_->deleted_at[node] : present;
  }
  // Throws a Datamodel error for a deleted node.
  void require_alive(node_index node) const {
    if (is_deleted(node)) [[unlikely]]
      throw_deleted();
  }
  // Where a walk in document order goes on from a deleted entry.
  node_index skip_deleted(node_index node) const {
    return (*this)[node].flags & entry_flag::unwrapped ? (*this)[node].first_child : after(node);
  }
  // The first entry from `node` on that is alive, or else one at or beyond `end`.
  node_index next_alive(node_index node, node_index end) const {
    while (node < end && is_deleted(node)) node = skip_deleted(node);
    return node;
  }

  bool has_children(node_index container) const {
    const tree_entry& entry = (*this)[container];
    return next_alive(entry.first_child, entry.subtree_end) < entry.subtree_end;
  }

  static moment now();
  void delete_subtree(node_index root);
  void delete_keeping_children(node_index node);

 private:
  struct freeing {
    void operator()(void* block) const { std::free(block); }
  };
  // What most trees never need.
  struct side_tables {
    any_uri uri;
    typed_values typed;
    declared_namespaces declared;
    std::vector<moment> deleted_at;  // by index
    std::unordered_map<node_index, std::vector<model_ptr>> annotations;
    std::array<std::unique_ptr<node_index[], freeing>, 3> inherited_from;  // by `inherited`
  };

  [[noreturn]] static void throw_deleted();
  side_tables& side();
  // The nearest element at or above `node` that declares namespaces; no_parent for none.
  node_index declaring_element(node_index node) const;
  // By node, what lookups of `what` have found out, 0 where they have not. The pages that no lookup
  // writes take no memory.
  std::span<node_index> inherited_from(inherited what) const;
  stored_value_of find_stored_value(node_index node, moment when) const;
  bool lost_text(node_index node, moment when) const;
  void mark_deleted(node_index node, moment when);

  flat_tree nodes_;
  docid document_;
  bool has_checked_text_ = false;
  std::unique_ptr<side_tables> side_;
};

}  // namespace korvu
