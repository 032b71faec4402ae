// Which of a function's signatures a call uses, and what its arguments become on the way.
//
// The first signature that accepts the arguments wins. An untyped value is cast to the type of its
// parameter, and a number is promoted to a wider type. For one or two typed atomic values the
// choice depends on their types alone, and is remembered in a table: a typed value fits a parameter
// by its type, and a number promoted to a wider type never fails, however large it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "datamodel/sequence.hpp"
#include "evaluation/type_test.hpp"
#include "foundations/names/nsenv.hpp"
#include "types/typing/typing_env.hpp"

namespace korvu {

class signature_set {
 public:
  struct candidate {
    rqname name;  // under a generic name, that of a typed variant
    std::vector<type_test> parameters;
  };

  signature_set(const typing_env& types, nsenv namespaces, rqname name, std::size_t arity);

  const std::vector<candidate>& candidates() const { return candidates_; }

  // The index of the chosen candidate, to whose types the arguments are promoted in place. Throws
  // Type_Error at `location` if there is none.
  std::size_t match_function_signature(const finfo& location, std::span<sequence> arguments) const;

  // Promotes the arguments and returns true, or else leaves them as they are.
  bool promote_to(const candidate& target, std::span<sequence> arguments) const;

 private:
  static constexpr std::uint8_t not_yet_chosen = UINT8_MAX;

  std::uint8_t* table_entry(std::span<const sequence> arguments) const;
  std::size_t first_match(const finfo& location, std::span<sequence> arguments) const;
  bool promotes_to(const type_test& parameter, sequence& argument) const;
  std::optional<atomic_value> promote_item_to(atomic_type target, const atomic_value& value) const;

  rqname name_;
  nsenv namespaces_;
  std::vector<candidate> candidates_;
  mutable std::vector<std::uint8_t> chosen_by_types_;  // empty unless the function is generic
};

}  // namespace korvu
