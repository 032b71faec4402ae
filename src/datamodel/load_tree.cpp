// Loads a parsed document in one pass over the parser's own array.
//
// Each entry has its name resolved and slides down over the entries that were dropped before it:
// namespace declarations, xml:space and blank texts. The text buffer is kept as it is.

#include <vector>

#include "datamodel/attribute_names.hpp"
#include "datamodel/load.hpp"
#include "foundations/whitespace.hpp"
#include "parsing/xml/xml_astutil.hpp"

namespace korvu::load {
namespace {

class tree_loader {
 public:
  explicit tree_loader(flat_tree& nodes) : nodes_(nodes) {}

  // Returns the namespace declarations of the elements.
  declared_namespaces run() {
    const node_index end = nodes_.after(0);
    open_.push_back({0, end, may_strip_});
    for (node_index next = 1; next != end;) {
      while (next == open_.back().parsed_end) close_element();
      const tree_entry& entry = nodes_.entries[next];
      if (entry.kind == ElementNode) {
        next = open_element(next);
      } else {
        if (!is_stripped(entry)) keep(entry, entry.name);
        ++next;
      }
    }
    while (open_.size() > 1) close_element();
    nodes_.entries[0].subtree_end = kept_;
    nodes_.entries.truncate(kept_);
    return std::move(declared_);
  }

 private:
  // A directive is a namespace declaration or xml:space.
  enum class attribute_role : std::uint8_t { unknown, ordinary, directive };

  struct open_node {
    node_index index;
    node_index parsed_end;
    bool strip;
  };

  // Returns the parser's index of what follows the attributes.
  node_index open_element(node_index parsed) {
    const tree_entry element = nodes_.entries[parsed];
    bool strip = open_.back().strip;
    scopes_.enter_element();
    pending_declarations_.clear();
    for (node_index i = parsed + 1; i != element.first_child; ++i)
      if (role_of(nodes_.entries[i]) != attribute_role::ordinary) obey(nodes_.entries[i], strip);

    const node_index index = keep(element, scopes_.resolve(uelem_symbol{element.name}).id);
    for (const auto& [prefix, uri] : pending_declarations_) declared_.add(index, prefix, uri);
    open_.push_back({index, element.subtree_end, strip});
    attribute_names_.start_element();
    for (node_index i = parsed + 1; i != element.first_child; ++i) {
      const tree_entry& attribute = nodes_.entries[i];
      if (role_of(attribute) != attribute_role::ordinary) continue;
      const rattr_symbol name = scopes_.resolve(uattr_symbol{attribute.name});
      attribute_names_.add(name);
      keep(attribute, name.id);
    }
    nodes_.entries[index].first_child = kept_;
    return element.first_child;
  }

  void close_element() {
    nodes_.entries[open_.back().index].subtree_end = kept_;
    open_.pop_back();
    scopes_.leave_element();
  }

  node_index keep(const tree_entry& parsed, std::uint32_t name) {
    tree_entry& entry = nodes_.entries[kept_] = parsed;
    entry.name = name;
    entry.parent = open_.back().index;
    return kept_++;
  }

  bool is_stripped(const tree_entry& leaf) const {
    return leaf.kind == TextNode && open_.back().strip &&
           whitespace::whitespace_only(nodes_.text_of(leaf));
  }

  void obey(const tree_entry& attribute, bool& strip) {
    const std::string_view value = nodes_.text_of(attribute);
    if (const auto prefix = xml_astutil::declared_prefix(uattr_symbol{attribute.name}.view())) {
      scopes_.declare(*prefix, value);
      pending_declarations_.emplace_back(*prefix, value);
    } else {
      strip = xml_astutil::strip_flag_of(value) && may_strip_;
    }
  }

  attribute_role role_of(const tree_entry& attribute) {
    if (attribute.name >= roles_.size()) roles_.resize(attribute.name + 1);
    attribute_role& role = roles_[attribute.name];
    if (role == attribute_role::unknown) [[unlikely]] {
      const uqname_view name = uattr_symbol{attribute.name}.view();
      const bool is_special = xml_astutil::declared_prefix(name) || xml_astutil::is_xml_space(name);
      role = is_special ? attribute_role::directive : attribute_role::ordinary;
    }
    return role;
  }

  flat_tree& nodes_;
  node_index kept_ = 1;  // never ahead of the entry being read
  std::vector<open_node> open_;
  const bool may_strip_ = !conf::settings().xml_whitespace_on;
  namespace_scopes scopes_;
  attribute_names attribute_names_;
  std::vector<attribute_role> roles_;  // by unresolved symbol
  // Those of the element being opened, as views of the parser's text.
  std::vector<std::pair<std::string_view, std::string_view>> pending_declarations_;
  declared_namespaces declared_;
};

}  // namespace

sequence load_xml_document(const any_uri& uri, parsed_document document) {
  declared_namespaces declared = tree_loader(document.tree).run();
  return item(*make_ref<tree>(std::move(document.tree), uri, typed_values{}, std::move(declared)),
              0);
}

}  // namespace korvu::load
