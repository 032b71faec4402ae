// Whether a sequence or a text may grow into the free room of a block that others hold too.
//
// Nobody sees past the items or bytes that a block holds, so writing there changes no value, and a
// recursion that grows a value at either end costs linear time. The plain engine turns this off for
// its runs: a value then grows in place only in a block that it alone holds, and otherwise copies.
#pragma once

#include "foundations/scoped_flag.hpp"

namespace korvu {

inline bool& blocks_may_be_shared() {
  static bool allowed = true;
  return allowed;
}

// Sets the rule for the life of this object.
using block_sharing = scoped_flag<blocks_may_be_shared>;

}  // namespace korvu
