// The rules that act on static types. None applies where the type that it needs is not certain.
#pragma once

#include "normalization/optimizer/rules.hpp"

namespace korvu::optim {

// Drops the cases that cannot be taken. A typeswitch that is left with one becomes a let.
cexpr_ptr typeswitch_optim(const rule_context& context, const cexpr& node);

// A loop over nothing becomes its result, and a loop over exactly one item becomes a let.
cexpr_ptr for_type_optim(const rule_context& context, const cexpr& node);
cexpr_ptr some_type_optim(const rule_context& context, const cexpr& node);

// Sends a call of a generic operator or aggregate to the variant that evaluation would choose.
cexpr_ptr fun_type_optim(const rule_context& context, const cexpr& node);

// Calls of fn:data, fn:boolean and fn:empty whose outcome the type of the argument decides.
cexpr_ptr fn_data_type_optim(const rule_context& context, const cexpr& node);
cexpr_ptr fn_boolean_type_optim(const rule_context& context, const cexpr& node);
cexpr_ptr empty_type_optim(const rule_context& context, const cexpr& node);

// Drop a declared type that typing has checked already.
cexpr_ptr for_typedec_optim(const rule_context& context, const cexpr& node);
cexpr_ptr let_typedec_optim(const rule_context& context, const cexpr& node);

}  // namespace korvu::optim
