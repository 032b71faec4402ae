/*
 * Derives the other ways to run an operation from append_to. The inherited view fills `scratch`
 * through append_to, and the remaining entries of operation read what view returns, so an override
 * of view serves them as well. An operation whose append_to uses its own view must therefore
 * override view, or the two would call each other without end.
 */
#include "evaluation/operations/operation.hpp"

#include <algorithm>

#include "datamodel/content_builder.hpp"
#include "datamodel/node_values.hpp"
#include "evaluation/builtins/effective_boolean.hpp"
#include "foundations/error.hpp"

namespace korvu {
namespace {

// Only the first item counts: (true, false) gives true.
bool cast_to_bool(const sequence& value) {
  if (value.empty()) throw error::query(error::Internal_Error, "Failure  in xaevel.cast_to_bool");
  return value.front().get_atomic().get<AtomicBoolean>();
}

// Apart from atomize, whose frame may stay on the stack throughout a deep recursion.
[[gnu::noinline]] void replace_by_typed_values(const sequence& items, sequence& scratch) {
  // Built apart because `items` may be `scratch` itself, as when atomized passes on a view that
  // was built there.
  sequence values;
  datamodel::append_atomic_content(items, values);
  scratch = std::move(values);
}

}  // namespace

const sequence& atomize(const sequence& items, sequence& scratch) {
  if (items.holds_no_node()) return items;
  replace_by_typed_values(items, scratch);
  return scratch;
}

const sequence& operation::view(frame variables, sequence& scratch) const {
  append_to(variables, scratch);
  return scratch;
}

const sequence& operation::atomized(frame variables, sequence& scratch) const {
  return atomize(view(variables, scratch), scratch);
}

void operation::build_into(frame variables, content_builder& into) const {
  sequence scratch;
  into.add(view(variables, scratch));
}

// The exact number meets the contract whatever `enough` is.
std::size_t operation::count(frame variables, std::size_t /*enough*/) const {
  sequence scratch;
  return view(variables, scratch).size();
}

bool operation::holds(frame variables) const {
  sequence scratch;
  return cast_to_bool(view(variables, scratch));
}

bool operation::effective_boolean(frame variables) const {
  sequence scratch;
  return bltin::effective_boolean_value(view(variables, scratch));
}

void condition::append_to(frame variables, sequence& out) const {
  out.push_back(item::of<AtomicBoolean>(holds(variables)));
}

// The slot points into this object, which must therefore outlive each read of the variable.
loop_variable::loop_variable(frame variables, std::optional<slot> own) {
  if (own) variables[*own] = &value_;
}

}  // namespace korvu
