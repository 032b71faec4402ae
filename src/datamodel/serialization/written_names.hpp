// The texts with which element and attribute names are written, worked out once for each name.
//
// A namespace keeps its output prefix for the whole run, so the texts never go stale.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/hashing.hpp"
#include "foundations/names/symbols.hpp"

namespace korvu {

struct written_namespace {
  std::string uri;
  std::string prefix;  // empty for a namespace that is written as the default one
  // The last subtree that was found to use the namespace with a prefix.
  std::uint64_t last_user = 0;
};

struct written_element {
  written_namespace* space;  // null for a name that needs no declaration
  bool has_prefix;
  std::string start_tag;  // <name>
  std::string end_tag;    // </name>

  // The start tag without its closing bracket.
  std::string_view opening() const { return {start_tag.data(), start_tag.size() - 1}; }
};

struct written_attribute {
  written_namespace* space;
  std::string opening;  // name="
};

class written_names {
 public:
  // The one table of the run. What it hands out stays where it is.
  static written_names& table();

  const written_element& of(relem_symbol name) {
    return name.id < elements_.size() && elements_[name.id] ? *elements_[name.id] : add(name);
  }
  const written_attribute& of(rattr_symbol name) {
    return name.id < attributes_.size() && attributes_[name.id] ? *attributes_[name.id] : add(name);
  }
  // Null for no namespace and for those of xml and xmlns, which are always bound. Throws a
  // Datamodel error for a URI with a byte that is no XML character.
  written_namespace* of(const namespace_uri& uri);

  // False while no element or attribute name of the run needs a declaration.
  bool has_namespaces();

 private:
  const written_element& add(relem_symbol name);
  const written_attribute& add(rattr_symbol name);

  std::vector<std::unique_ptr<written_element>> elements_;  // by symbol
  std::vector<std::unique_ptr<written_attribute>> attributes_;
  string_map<written_namespace> namespaces_;
  // The symbols below these need no declaration.
  std::uint32_t plain_elements_ = 0;
  std::uint32_t plain_attributes_ = 0;
};

// xsi:type
rattr_symbol xsi_type_name();

}  // namespace korvu
