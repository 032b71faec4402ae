// The namespaces that the names of an element and its descendants, or of a lone attribute, use.
// The outermost element declares them all where it can, so that the elements inside it seldom
// need a declaration of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "datamodel/node.hpp"
#include "datamodel/serialization/written_names.hpp"

namespace korvu {

class prefix_declarations {
 public:
  prefix_declarations() = default;
  // `with_xsi_types` says that single typed values are going to be written with their types.
  prefix_declarations(place root, bool with_xsi_types);

  // In the order of first use. A namespace that is written as the default one is here only if an
  // attribute uses it, and then needs a prefix.
  const std::vector<const written_namespace*>& all() const { return used_; }

 private:
  void use(written_namespace* space);

  std::uint64_t subtree_ = 0;
  std::vector<const written_namespace*> used_;
};

}  // namespace korvu
