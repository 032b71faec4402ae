// A normalised query: its declarations and its statements in the core language.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "foundations/syntax/cexpr.hpp"
#include "foundations/syntax/update.hpp"

namespace korvu {

using csimple_update = basic_simple_update<cexpr_ptr>;

struct CForTupleUpdate {
  uqname variable;
  cexpr_ptr input;
  std::vector<csimple_update> updates;
};

struct cupdate {
  std::variant<csimple_update, CForTupleUpdate, IfUpdate<cexpr_ptr>> desc;
  update_ptr origin;
  finfo loc;
};

// A parameter's or a result's type, as declared (with resolved names) and as a type expression.
struct declared_type {
  datatype declared;
  model_ptr type;
};

struct signature {
  std::vector<declared_type> parameters;
  declared_type result;
};

struct CSignatureOnly {};  // implemented by the built-in of the same name and arity
struct CDefinedFunction {
  std::vector<uqname> parameters;
  cexpr_ptr body;
};

struct cfunction_def {
  rqname name;
  signature types;
  std::variant<CSignatureOnly, CDefinedFunction> body;
  finfo loc;
};

struct cvar_decl {
  uqname name;
  cexpr_ptr value;
  finfo loc;
};

struct ckey_def {
  std::string name;
  cexpr_ptr nodes;
  cexpr_ptr value;  // evaluated with each of the nodes as $kvu:dot
  finfo loc;
};

struct cstatement {
  std::variant<cexpr_ptr, cupdate> desc;
  finfo loc;
};

// Throws Internal_Error for an update.
const cexpr_ptr& get_cexpression_from_cstatement(const cstatement& source);

// Every list is in source order.
struct core_module {
  std::vector<cfunction_def> functions;
  std::vector<cvar_decl> variables;
  std::vector<ckey_def> keys;
  std::vector<cstatement> statements;
};

}  // namespace korvu
