// The prefixes that an element and its descendants, or a lone attribute, use. The element or the
// pseudo-tag of the attribute declares them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datamodel/node.hpp"
#include "datamodel/serialization/written_names.hpp"

namespace korvu {

class prefix_declarations {
 public:
  struct declaration {
    const written_namespace* space;
    std::string prefix;
  };

  prefix_declarations() = default;
  // `with_xsi_types` says that single typed values are going to be written with their types.
  prefix_declarations(place root, bool with_xsi_types);

  // In the order of first use.
  const std::vector<declaration>& all() const { return declarations_; }

  // An attribute cannot be in the default namespace. Where its namespace is written as the default
  // one, it borrows a prefix that nothing else in the subtree uses.
  const std::string& borrowed_prefix(const written_namespace& space) const;

 private:
  void use(written_namespace* space);
  void lend_prefixes();

  std::uint64_t subtree_ = 0;
  std::vector<declaration> declarations_;
  std::vector<std::size_t> borrowers_;  // indices into declarations_
};

}  // namespace korvu
