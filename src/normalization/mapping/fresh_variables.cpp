/*
 * Raises one counter before each use, so the first name drawn is v1.
 */
#include "normalization/mapping/fresh_variables.hpp"

#include <cstdint>
#include <string>

namespace korvu::maputil {

uqname gen_new_var() {
  static std::uint64_t counter = 0;
  return {namespace_prefix("kvu"), 'v' + std::to_string(++counter)};
}

}  // namespace korvu::maputil
