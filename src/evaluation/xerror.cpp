/*
 * Throws the exception of a query's own error() call, and turns its payload into an ordinary
 * error::query on request.
 */
#include "evaluation/xerror.hpp"

#include "datamodel/node_values.hpp"
#include "foundations/error.hpp"

namespace korvu::xerror {

void raise_empty_error() { throw xquery_error(std::nullopt); }

void raise_item_error(sequence items) { throw xquery_error(std::move(items)); }

void downgrade_error(const std::optional<sequence>& payload) {
  if (!payload || payload->empty()) throw error::query(error::Xf_Error);
  // Together with the check above, this leaves exactly one item for front().
  if (payload->size() > 1)
    throw error::query(error::Internal_Error, "xf:error function: argument not an item");
  throw error::query(error::Xf_Error,
                     std::string(datamodel::string_of_item(payload->front()).text()));
}

}  // namespace korvu::xerror
