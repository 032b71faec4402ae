// The static type of a call: the first signature that accepts the arguments gives the result,
// which a rule then sharpens for a few built-in functions. certainty.hpp says how sure it is.
#pragma once

#include <span>

#include "types/typing/typing_env.hpp"

namespace korvu::typing {

// The signature that typing chooses for a call. Throws Static_Type_Error when there is none.
const function_binding& match_function_signature(const typing_env& env, const finfo& location,
                                                 const rqname& name,
                                                 std::span<const static_type> arguments);

// The result type of a call for which `chosen` was chosen.
model_ptr eval_type_fctn_appl(const typing_env& env, const finfo& location,
                              const function_binding& chosen,
                              std::span<const static_type> arguments);

// The function that a call stands for: of a generic operator, the first variant that accepts the
// arguments, as they are or promoted. Throws Static_Type_Error when there is none.
const rqname& match_function_signature_name(const typing_env& env, const finfo& location,
                                            const rqname& name,
                                            std::span<const static_type> arguments);

// Whether evaluation is sure to choose that same function. With an argument of type
// xsd:int | xsd:double it is not: the values choose, one call at a time.
bool choice_is_certain(const typing_env& env, const rqname& name,
                       std::span<const static_type> arguments);

// The type of a variable or a result that is declared to be `declared`.
model_ptr type_of_declaration(const datatype& declared);

// The declared type, if there is one, after checking that it is a supertype of the inferred one.
model_ptr check_type_declaration(const schema& types, const finfo& location,
                                 const std::optional<datatype>& declared,
                                 const model_ptr& inferred);

}  // namespace korvu::typing
