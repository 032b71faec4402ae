// Printers of the core language.
#pragma once

#include <span>

#include "foundations/formatter.hpp"
#include "foundations/syntax/core_module.hpp"

namespace korvu::print {

void print_cexpr(formatter& out, const cexpr_ptr& expression);
// Starts with the namespace declarations in force, and ends with a line end and a flush.
void print_core_expr(formatter& out, const cexpr_ptr& expression);
void print_cupdate(formatter& out, const cupdate& statement);
void print_cfunction_def(formatter& out, const cfunction_def& definition);
void print_cvar_decl(formatter& out, const cvar_decl& declaration);
// One to a line, with commas between them.
void print_queries(formatter& out, std::span<const cexpr_ptr> queries);
// Each in parentheses, as the parameters of a signature.
void print_datatypes(formatter& out, std::span<const datatype> types);
void print_modelparams(formatter& out, std::span<const model_ptr> types);
void print_cquery_module_list(formatter& out, std::span<const core_module> modules);

}  // namespace korvu::print
