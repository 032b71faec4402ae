// The shape of a type expression: its parts, and equality that looks at nothing but the shape.
#pragma once

#include <cstddef>
#include <utility>

#include "foundations/function_ref.hpp"
#include "foundations/names/nsenv.hpp"
#include "foundations/syntax/model.hpp"

namespace korvu {

// The operands of a composite, or the content of a local element, a local attribute or a document.
// Those that a model lacks are null. The fields of a tuple do not count as parts.
struct model_parts {
  const model_ptr* first = nullptr;
  const model_ptr* second = nullptr;
};
model_parts parts_of(const model_ptr& type);

// An occurrence, a sequence, a choice or an interleave.
bool is_composite(const model_ptr& type);

// The model with other parts, at the same location. It is `type` itself if they are the same.
model_ptr with_parts(const model_ptr& type, model_ptr first, model_ptr second = {});

// Replaces each part by its image, left before right.
template <typename Function>
model_ptr map_parts(const model_ptr& type, Function&& image_of) {
  const model_parts parts = parts_of(type);
  if (!parts.first) return type;
  model_ptr first = image_of(*parts.first);
  return with_parts(type, std::move(first), parts.second ? image_of(*parts.second) : model_ptr());
}

// The images of the members of a sequence, however it is nested, as a sequence nested to the right.
model_ptr nest_right(const model_ptr& type, function_ref<model_ptr(const model_ptr&)> image_of);

// Resolves the name of a reference or a local declaration, and leaves its content alone.
model_ptr resolve_own_name(const nsenv& env, const model_ptr& type);

// Both ignore locations. The hash is kept in the node.
std::size_t structure_hash(const model_ptr& type);
bool same_structure(const model_ptr& a, const model_ptr& b);

// A key for hash tables.
struct model_pair {
  model_ptr small;
  model_ptr big;

  bool operator==(const model_pair& other) const {
    return same_structure(small, other.small) && same_structure(big, other.big);
  }
};

}  // namespace korvu

template <>
struct std::hash<korvu::model_pair> {
  std::size_t operator()(const korvu::model_pair& types) const {
    return korvu::hash_of(structure_hash(types.small), structure_hash(types.big));
  }
};
