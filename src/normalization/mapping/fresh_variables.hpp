// The variables that normalisation and the optimiser invent: $kvu:v1, $kvu:v2, and so on.
//
// One counter serves the whole run. The numbers show in printed core forms, so the order of the
// draws is part of the output: never draw twice among the arguments of one call.
#pragma once

#include <array>
#include <cstddef>

#include "foundations/names/qname.hpp"

namespace korvu::maputil {

uqname gen_new_var();

// Drawn in order.
template <std::size_t Count>
std::array<uqname, Count> gen_new_vars() {
  std::array<uqname, Count> names;
  for (uqname& name : names) name = gen_new_var();
  return names;
}

// Uses up a number that the form does not show.
inline void skip_new_var() { gen_new_var(); }

}  // namespace korvu::maputil
