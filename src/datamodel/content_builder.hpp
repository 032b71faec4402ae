// Builds a constructed element, and the elements that its content constructs, in one tree while the
// content is evaluated, so that a child costs its entries and no record of its own.
//
// It starts by collecting the content as items, as any constructor does. Once there are a few, the
// next child element that asks to be built in place turns what was collected into the start of a
// tree, and from then on each item goes straight into that tree. Content that the tree would take
// otherwise than the plain constructors take it (a large constructed node that nobody has copied
// yet, or an attribute that they would refuse) turns the tree back into items: every element still
// open collects the rest of its content, and the plain constructors make the nodes and give their
// errors.
//
// Invariants: the root is the first level and never closes before finish. While the tree is being
// built, no level has collected items, and a level's values are those that end its content; before
// the tree and once it is gone, content is only collected. The builder goes back to items at most
// once, and then never builds again.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "datamodel/sequence.hpp"
#include "datamodel/tree_builder.hpp"
#include "foundations/function_ref.hpp"

namespace korvu {

class content_builder {
 public:
  // An element, which keeps `declared` as its namespace declarations; they must outlive the
  // builder, as those of the elements that it opens must.
  explicit content_builder(relem_symbol root,
                           std::span<const declared_namespaces::binding> declared = {});
  // A document, which `plain` makes from the items of its content if they go back to items. It
  // must outlive the builder.
  content_builder(const any_uri& uri, function_ref<node(std::span<const item>)> plain);
  content_builder(const content_builder&) = delete;

  void add(const item& part);
  void add(const sequence& parts) {
    for (const item& part : parts) add(part);
  }
  // A text node that a constructor makes.
  void add_text(const atomic_value& text);

  // Opens a child element of the innermost open one, and says whether it did. If not, the caller
  // makes the child itself and adds it.
  bool open_element(relem_symbol name, std::span<const declared_namespaces::binding> declared = {});
  // Of the innermost open element, which must not be the root. It fails as the plain constructor
  // would.
  void close_element();

  // The root, once the rest are closed.
  node finish() &&;

 private:
  struct level {
    relem_symbol name;
    node_index entry = 0;  // in the tree
    sequence values;       // the atomic values that end the content so far, in the tree
    sequence collected;    // the content, unless it is in the tree
    std::vector<std::uint32_t> attributes;                             // their names, in the tree
    std::optional<std::unordered_set<std::uint32_t>> many_attributes;  // the same, once many
    bool has_content = false;  // anything after the attributes
    bool has_nodes = false;    // a node after the attributes
    std::span<const declared_namespaces::binding> declared;

    // Whether the element has no attribute of that name yet, which it now has.
    bool adds_attribute(std::uint32_t name);
  };

  bool is_building() const { return tree_.has_value(); }
  bool start_building();
  void open_in_tree(const level& opened);
  // Whether the innermost element takes the part into the tree; if not, it must go back to items.
  bool takes(const item& part);
  bool takes_attribute(const node& attribute);
  void write_values(level& open);
  void close_in_tree(level& open);
  void collect_again();
  node make_collected(const level& closed) const;

  std::vector<level> levels_;  // the root first; a document root has no name
  std::optional<any_uri> document_;
  std::optional<function_ref<node(std::span<const item>)>> plain_document_;
  std::optional<tree_builder> tree_;
  bool has_gone_back_ = false;
};

}  // namespace korvu
