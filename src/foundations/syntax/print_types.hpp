// Printers of type expressions, sequence types and their declarations.
#pragma once

#include <span>

#include "foundations/formatter.hpp"
#include "foundations/syntax/datatype.hpp"
#include "foundations/syntax/model.hpp"

namespace korvu::print {

void print_model(formatter& out, const model_ptr& type);
// The type, or "#None#" for null.
void print_model_handle(formatter& out, const model_ptr& type);
void print_datatype_kind(formatter& out, const datatype_kind& kind);
void print_datatype(formatter& out, const datatype& type);
// Nothing, or " as " and the type.
void print_optdatatype(formatter& out, const std::optional<datatype>& type);
// "case $v as T" or "default $v ". The variable is written by `print_name`, dollar sign included.
void print_pattern(formatter& out, const pattern& test, const std::optional<uqname>& variable,
                   void (*print_name)(formatter&, const uqname&));
void print_sort_decl(formatter& out, const sort_decl& declaration);

// These two start with the namespace declarations in force, and end with a line end and a flush.
void print_result_type(formatter& out, const model_ptr& type);
void print_schema(formatter& out, std::span<const sort_decl> declarations);

}  // namespace korvu::print
