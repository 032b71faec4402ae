// What a host's Context holds.
#pragma once

#include <memory>
#include <vector>

#include "foundations/ref.hpp"
#include "korvu/queries.hpp"
#include "normalization/mapping/mapping.hpp"
#include "toplevel/query_env.hpp"

namespace korvu::api::detail {

// A host's binding, in a list that runs from the newest to the oldest. Contexts share the list of
// the context they were made from, so a binding costs the same however many came before it.
struct host_binding : ref_counted {
  host_binding(external_variable bound, ref<const host_binding> next, std::size_t clean_length)
      : variable(std::move(bound)),
        older(std::move(next)),
        length(older ? older->length + 1 : 1),
        length_when_clean(clean_length) {}

  external_variable variable;
  ref<const host_binding> older;
  std::size_t length;             // of the list from here on
  std::size_t length_when_clean;  // when the list last held no hidden binding
};

struct context_state {
  std::shared_ptr<const context_prolog> prolog;
  ref<const host_binding> bindings;  // newest first
};

}  // namespace korvu::api::detail
