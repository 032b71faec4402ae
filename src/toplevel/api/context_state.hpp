// What a host's Context holds.
#pragma once

#include <memory>
#include <vector>

#include "korvu/queries.hpp"
#include "normalization/mapping/mapping.hpp"
#include "toplevel/query_env.hpp"

namespace korvu::api::detail {

struct context_state {
  std::shared_ptr<const context_prolog> prolog;
  std::vector<external_variable> bindings;  // one for each name
};

}  // namespace korvu::api::detail
