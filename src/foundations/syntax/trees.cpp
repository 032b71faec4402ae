// The constructors and accessors of the syntax trees.
#include "foundations/error.hpp"
#include "foundations/syntax/core_module.hpp"
#include "foundations/syntax/query_module.hpp"

namespace korvu {
namespace {

uqname reserved_variable(const char* local) { return {namespace_prefix("kvu"), local}; }

}  // namespace

model_ptr fmkmodel(model_desc desc, const finfo& loc) {
  return make_ref<const model>(std::move(desc), loc);
}

expr_ptr fmkexpr(expr_desc desc, const finfo& loc) {
  return make_ref<const expr>(std::move(desc), loc);
}

// The node is made through a ref to a mutable `cexpr`, because `origin` and `annotation` are
// filled in after construction.
cexpr_ptr fmkcexpr(cexpr_desc desc, expr_ptr origin, const finfo& loc, model_ptr annotation) {
  auto node = make_ref<cexpr>(std::move(desc), loc);
  node->origin = std::move(origin);
  node->annotation = std::move(annotation);
  return node;
}

// `fmkcexpr` has no parameter for the certainty flag, so it is copied separately; without that, a
// rewritten node would fall back to the default.
cexpr_ptr rebuild(const cexpr& old, cexpr_desc desc) {
  cexpr_ptr node = fmkcexpr(std::move(desc), old.origin, old.loc, old.annotation);
  node->annotation_is_certain = old.annotation_is_certain;
  return node;
}

// Null for a node that is no call, for another name and for another arity. The list belongs to
// `node`, so the pointer is good only while the node lives.
const cexpr_list* arguments_of(const cexpr& node, std::string_view uri, std::string_view local,
                               std::size_t arity) {
  const auto* call = node.as<CCall>();
  const bool is_match = call && call->arguments.size() == arity && call->name.is(uri, local);
  return is_match ? &call->arguments : nullptr;
}

// Built on the first call and kept until the program ends, so a pointer to the name, as in
// `child_scope`, does not dangle. The three names below work the same way.
const uqname& kvu_dot() {
  static const uqname name = reserved_variable("dot");
  return name;
}

const uqname& kvu_sequence() {
  static const uqname name = reserved_variable("sequence");
  return name;
}

const uqname& kvu_position() {
  static const uqname name = reserved_variable("position");
  return name;
}

const uqname& kvu_last() {
  static const uqname name = reserved_variable("last");
  return name;
}

// The reference points into `source`, which must outlive it. An update statement here is an
// internal error, not a null result.
const expr_ptr& get_expression_from_statement(const statement& source) {
  if (const auto* expression = std::get_if<expr_ptr>(&source.desc)) return *expression;
  throw error::query(error::Internal_Error, "Expected expression, found update statement");
}

const cexpr_ptr& get_cexpression_from_cstatement(const cstatement& source) {
  if (const auto* expression = std::get_if<cexpr_ptr>(&source.desc)) return *expression;
  throw error::query(error::Internal_Error,
                     "Expected core expression, found core update statement");
}

}  // namespace korvu
