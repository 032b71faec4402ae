// Normalises expressions under one namespace environment and one typing environment.
//
// The order in which sub-expressions are mapped fixes the numbers of the fresh variables, so each
// is mapped in a statement of its own or inside braces, never among the arguments of one call.
#pragma once

#include <optional>
#include <vector>

#include "foundations/function_ref.hpp"
#include "foundations/syntax/core_module.hpp"
#include "foundations/syntax/substitution.hpp"
#include "normalization/mapping/core_builder.hpp"
#include "types/typing/typing_env.hpp"

namespace korvu::mapping {

using maputil::core_builder;

// Does not change once built: a change of scope, such as the namespace declarations of an element,
// is made by building another mapper and mapping the content with that.
class expression_mapper {
 public:
  // `is_in_element` holds in the content of an element constructor.
  expression_mapper(const nsenv& namespaces, const typing_env& typing, bool is_in_element = false)
      : namespaces_(namespaces), typing_(typing), is_in_element_(is_in_element) {}

  const typing_env& typing() const { return typing_; }

  // The result has `source` as its origin.
  cexpr_ptr map_expr(const expr_ptr& source) const;
  cupdate map_update(const update_ptr& source) const;

 private:
  using replacements = std::vector<variable_replacement>;

  // One overload for each kind of expression; `build` makes the nodes that stand for it.

  // expressions.cpp
  cexpr_ptr map(const core_builder& build, const Dot& source) const;
  cexpr_ptr map(const core_builder& build, const Var& source) const;
  cexpr_ptr map(const core_builder& build, const Literal& source) const;
  cexpr_ptr map(const core_builder& build, const Parenthesized& source) const;
  cexpr_ptr map(const core_builder& build, const Unordered& source) const;
  cexpr_ptr map(const core_builder& build, const Binary& source) const;
  cexpr_ptr map(const core_builder& build, const Unary& source) const;
  cexpr_ptr map(const core_builder& build, const If& source) const;
  cexpr_ptr map(const core_builder& build, const Some& source) const;
  cexpr_ptr map(const core_builder& build, const Every& source) const;
  cexpr_ptr map(const core_builder& build, const Typeswitch& source) const;
  cexpr_ptr map(const core_builder& build, const InstanceOf& source) const;
  cexpr_ptr map(const core_builder& build, const CastAs& source) const;
  cexpr_ptr map(const core_builder& build, const TreatAs& source) const;
  cexpr_ptr map(const core_builder& build, const ValidateAs& source) const;
  cexpr_ptr map(const core_builder& build, const AssertSubtype& source) const;
  cexpr_ptr map(const core_builder& build, const AssertIntersect& source) const;
  template <typename Core, typename Surface>
  cexpr_ptr map_bindings(const core_builder& build, const Surface& source) const;
  template <typename Core, typename Surface>
  cexpr_ptr map_conversion(const core_builder& build, const Surface& source) const;
  template <typename Core, typename Surface>
  cexpr_ptr map_assertion(const core_builder& build, const Surface& source) const;
  // Must give one result for each source, in the same order: the handlers of special functions
  // index the arguments after a test of their count alone.
  cexpr_list map_expr_list(const expr_list& sources) const;
  std::optional<datatype> resolved(const std::optional<datatype>& type) const;
  model_ptr model_of(const datatype& type) const;

  // flwr.cpp
  cexpr_ptr map(const core_builder& build, const Flwr& source) const;
  cexpr_ptr map(const core_builder& build, const Sort& source) const;
  cexpr_ptr map_ordered_flwr(const core_builder& build, const Flwr& source) const;
  CForTupleUpdate map_flwr_update(const FlwrUpdate& source, const finfo& loc) const;
  // Takes the body as a callback, so that map_clauses decides when it is mapped and so which fresh
  // variables it draws.
  cexpr_ptr map_clauses(const core_builder& build, const flwr_clauses& clauses,
                        function_ref<cexpr_ptr()> map_body) const;
  cexpr_ptr map_fl_expr(const fl_expr& clause) const;
  cexpr_ptr map_sort_specs(const sort_clause& order, const uqname& tuple,
                           const replacements& fields, cexpr_ptr stream, const finfo& loc) const;

  // updates.cpp
  csimple_update map_simple_update(const simple_update& source, const replacements& fields) const;
  IfUpdate<cexpr_ptr> map_if_update(const IfUpdate<expr_ptr>& source) const;

  // paths.cpp
  cexpr_ptr map(const core_builder& build, const Slash& source) const;
  cexpr_ptr map(const core_builder& build, const DotDot& source) const;
  cexpr_ptr map(const core_builder& build, const SlashPath& source) const;
  cexpr_ptr map(const core_builder& build, const DoubleSlashPath& source) const;
  cexpr_ptr map(const core_builder& build, const Step& source) const;
  cexpr_ptr map(const core_builder& build, const Filter& source) const;

  // calls.cpp
  cexpr_ptr map(const core_builder& build, const Call& source) const;
  // Has no core node of its own: it becomes a call of op:to.
  cexpr_ptr map(const core_builder& build, const Range& source) const;

  // constructors.cpp
  cexpr_ptr map(const core_builder& build, const Element& source) const;
  // Sees the declarations of the element it is written on, because the element maps its attributes
  // with the inner mapper.
  cexpr_ptr map(const core_builder& build, const Attribute& source) const;
  // The name is an expression, so it is mapped and not resolved, and no check against a
  // declaration is added.
  cexpr_ptr map(const core_builder& build, const ComputedElement& source) const;
  cexpr_ptr map(const core_builder& build, const ComputedAttribute& source) const;
  cexpr_ptr map(const core_builder& build, const Document& source) const;
  cexpr_ptr map(const core_builder& build, const Text& source) const;
  cexpr_ptr map(const core_builder& build, const TextLiteral& source) const;
  cexpr_ptr map(const core_builder& build, const PI& source) const;
  cexpr_ptr map(const core_builder& build, const Comment& source) const;
  // Defined in constructors.cpp and so usable only there. `Core` is the node to make; for
  // CComputedElement the content is mapped as being in an element, and the node gets a scope.
  template <typename Core, typename Surface>
  cexpr_ptr map_computed(const core_builder& build, const Surface& source) const;
  // Unlike map_expr_list this may return fewer items than it is given, so the results cannot be
  // matched to the sources by index.
  cexpr_list map_element_content(const expr_list& content) const;

  // To be called on the mapper in whose scope the element stands, not on the one for its content.
  // The list is taken by value because a binding for the default may be appended.
  std::vector<namespace_binding> element_scope(std::vector<namespace_binding> declared) const;

  // Both environments are held by reference and must outlive the mapper, so a temporary must not
  // be kept in one.
  const nsenv& namespaces_;
  const typing_env& typing_;
  // When true, element_scope leaves the default namespace to the enclosing element.
  bool is_in_element_;
};

}  // namespace korvu::mapping
