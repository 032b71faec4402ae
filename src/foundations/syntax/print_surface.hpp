// Printers of the surface language. What they write parses back to the same query.
#pragma once

#include "foundations/formatter.hpp"
#include "foundations/syntax/query_module.hpp"
#include "foundations/syntax/update.hpp"

namespace korvu::print {

void print_expr(formatter& out, const expr_ptr& expression);
// In parentheses if it is a comma list, as where the grammar wants a single expression.
void print_single_expr(formatter& out, const expr_ptr& expression);
void print_update(formatter& out, const update_ptr& statement);

// As a statement of its own, with a line end and a flush.
void print_expr_body(formatter& out, const expr_ptr& expression);
void print_update_body(formatter& out, const update_ptr& statement);

// Every declaration of the module, each on lines of its own, and an empty line after the last.
void print_prolog(formatter& out, const query_module& module);

}  // namespace korvu::print
