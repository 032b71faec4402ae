// A parsed query text: its declarations and its statements.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundations/syntax/model.hpp"
#include "foundations/syntax/update.hpp"

namespace korvu {

// clang-format off
struct NamespaceDecl { std::string prefix; namespace_uri uri; };
struct DefaultElementNamespaceDecl { namespace_uri uri; };
struct DefaultFunctionNamespaceDecl { namespace_uri uri; };
struct SchemaImport { std::optional<std::string> prefix; std::string location; };
struct DefaultSchemaImport { std::string location; };

struct SignatureOnly {};  // the system provides the function
struct DefinedFunction { std::vector<uqname> parameters; expr_ptr body; };
// clang-format on

struct context_decl {
  std::variant<NamespaceDecl, DefaultElementNamespaceDecl, DefaultFunctionNamespaceDecl,
               SchemaImport, DefaultSchemaImport>
      desc;
  finfo loc;
};

struct function_def {
  uqname name;
  std::vector<datatype> parameter_types;
  datatype result_type;
  std::variant<SignatureOnly, DefinedFunction> body;
  finfo loc;
};

struct var_decl {
  uqname name;
  expr_ptr value;
  finfo loc;
};

struct key_def {
  std::string name;
  expr_ptr nodes;
  expr_ptr value;  // evaluated with each of the nodes as the context item
  finfo loc;
};

struct statement {
  std::variant<expr_ptr, update_ptr> desc;
  finfo loc;
};

// Throws Internal_Error for an update.
const expr_ptr& get_expression_from_statement(const statement& source);

// Every list is in source order.
struct query_module {
  std::vector<sort_decl> sort_decls;
  std::vector<function_def> functions;
  std::vector<context_decl> context_decls;
  std::vector<var_decl> variables;
  std::vector<key_def> keys;
  std::vector<statement> statements;
};

}  // namespace korvu
