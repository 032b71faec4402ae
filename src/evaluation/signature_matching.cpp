/*
 * Picks the candidate signature that accepts a call's arguments and converts the arguments to its
 * parameter types. The constructor gathers the candidates and, where types alone can decide, sets
 * up a table of choices. A call first looks for its table entry: an unset one is filled by trying
 * the candidates in order, and a set one leaves only the promotion to be done. Calls without an
 * entry search the candidates each time. The table is filled from const methods, so all users of
 * one set share that changing state.
 */
#include "evaluation/signature_matching.hpp"

#include <algorithm>
#include <utility>

#include "evaluation/cast.hpp"
#include "foundations/error.hpp"
#include "foundations/local_array.hpp"
#include "foundations/values/lexical_forms.hpp"

namespace korvu {
namespace {

bool takes_atomic_types(const signature_set::candidate& tried) {
  return std::all_of(tried.parameters.begin(), tried.parameters.end(),
                     [](const type_test& parameter) { return parameter.atomic_kind(); });
}

bool fits_unchanged(const signature_set::candidate& tried, std::span<const sequence> arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!tried.parameters[i].of_type(arguments[i])) return false;
  }
  return true;
}

}  // namespace

signature_set::signature_set(const typing_env& types, nsenv namespaces, rqname name,
                             std::size_t arity)
    : name_(std::move(name)), namespaces_(std::move(namespaces)) {
  // The order of the bindings is kept, and it matters, since the first candidate that accepts the
  // arguments wins.
  for (const function_binding& binding : types.get_allfctn(name_, arity)) {
    candidate& added = candidates_.emplace_back(candidate{binding.name, {}});
    for (const declared_type& type : binding.types.parameters) {
      added.parameters.emplace_back(type.declared);
    }
  }
  // A single candidate leaves nothing to choose, and a third argument would multiply the table by
  // the number of atomic types once more. With one argument only the first row is used.
  if (candidates_.size() > 1 && arity <= 2 &&
      std::all_of(candidates_.begin(), candidates_.end(), takes_atomic_types)) {
    chosen_by_types_.resize(atomic_type_count * atomic_type_count, not_yet_chosen);
  }
}

std::size_t signature_set::match_function_signature(const finfo& location,
                                                    std::span<sequence> arguments) const {
  std::uint8_t* chosen = table_entry(arguments);
  if (!chosen) return first_match(location, arguments);
  // A failed search throws before anything is stored, so the entry stays unset. An entry is one
  // byte whose largest value marks it as unset, so the index of a candidate must stay below 255.
  if (*chosen == not_yet_chosen) return *chosen = first_match(location, arguments);
  // The choice is remembered but these arguments are new, and still have to be promoted. The
  // results can be ignored, because arguments of the same types were accepted before.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    promotes_to(candidates_[*chosen].parameters[i], arguments[i]);
  }
  return *chosen;
}

// Null unless the types of the arguments decide the choice.
std::uint8_t* signature_set::table_entry(std::span<const sequence> arguments) const {
  if (chosen_by_types_.empty()) return nullptr;
  std::size_t index = 0;
  for (const sequence& argument : arguments) {
    // An untyped value fits by its text: "12" can become a number and "abc" cannot. For an empty
    // or longer sequence the types of single items do not decide either.
    if (argument.size() != 1 || !argument[0].is_atomic() || argument[0].is(AtomicUntyped)) {
      return nullptr;
    }
    // Numbers the types like digits. If there were 20 atomic types, arguments of types 3 and 5
    // would get entry 3 * 20 + 5 = 65.
    index = index * atomic_type_count + static_cast<std::size_t>(argument[0].get_atomic().type());
  }
  return &chosen_by_types_[index];
}

std::size_t signature_set::first_match(const finfo& location, std::span<sequence> arguments) const {
  for (std::size_t index = 0; index < candidates_.size(); ++index) {
    const candidate& tried = candidates_[index];
    // Both ways are tried before the next candidate, so an earlier one reached by promotion beats
    // a later one that fits unchanged.
    if (fits_unchanged(tried, arguments) || promote_to(tried, arguments)) return index;
  }
  throw error::query(error::Type_Error, location,
                     "Eval: Arguments to function '" + namespaces::string_of_rqname(name_) +
                         "' do not match function's signature.\n");
}

bool signature_set::promote_to(const candidate& target, std::span<sequence> arguments) const {
  // Works on copies, so that a failure at the second argument does not leave the first one
  // promoted for the next candidate.
  local_array<sequence, 3> promoted(arguments.size());
  bool all = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    promoted[i] = arguments[i];
    all &= promotes_to(target.parameters[i], promoted[i]);
  }
  if (all) std::move(promoted.data(), promoted.data() + arguments.size(), arguments.begin());
  return all;
}

// An argument that does not promote may be left half changed.
bool signature_set::promotes_to(const type_test& parameter, sequence& argument) const {
  const std::optional<atomic_type> target = parameter.atomic_kind();
  if (!target) return parameter.of_type(argument);
  bool all = parameter.allows_count(argument.size());
  for (std::size_t i = 0; i < argument.size(); ++i) {
    if (argument[i].is(*target)) continue;
    std::optional<atomic_value> promoted = promote_item_to(*target, argument[i].get_atomic());
    all &= promoted.has_value();
    // Once one item has failed, later ones are no longer written. Items that already have the
    // target type were skipped above, so a fitting argument is not edited at all.
    if (all) argument.edit()[i] = std::move(*promoted);
  }
  return all;
}

std::optional<atomic_value> signature_set::promote_item_to(atomic_type target,
                                                           const atomic_value& value) const {
  if (value.type() != AtomicUntyped) {
    const std::span<const atomic_type> wider = datatypes::can_be_promoted_to(value.type());
    if (std::find(wider.begin(), wider.end(), target) == wider.end()) return std::nullopt;
    return cast::eval_cast(namespaces_, target, value);
  }
  // A number too large for xs:int moves on to the next variant. Without one, the cast says why.
  const bool must_be_int =
      target == AtomicInt && candidates_.size() == 1 && datatypes::parse_integer(value.text());
  if (must_be_int) return cast::eval_cast(namespaces_, target, value);
  return cast::try_cast(namespaces_, target, value);
}

}  // namespace korvu
