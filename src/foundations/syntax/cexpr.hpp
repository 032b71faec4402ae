// The core language, into which every surface expression is normalised.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundations/names/nsenv.hpp"
#include "foundations/syntax/expr.hpp"
#include "foundations/syntax/model.hpp"

namespace korvu {

struct cexpr;
using cexpr_ptr = ref<const cexpr>;
using cexpr_list = std::vector<cexpr_ptr>;

using cnode_test = std::variant<NameTest<rqname>, KindTest>;

// clang-format off
struct tuple_field { uqname name; cexpr_ptr value; };

struct CEmpty {};
struct CSort {
  uqname variable;  // bound to each tuple of the input, in the key
  cexpr_ptr input;
  stablekind stability;
  cexpr_ptr key;
  sortkind direction;
  emptysortkind empty_order;
};
struct CUnordered { cexpr_ptr operand; };
struct CFor {
  std::optional<datatype> type;
  uqname variable;
  std::optional<uqname> position;
  cexpr_ptr input;
  cexpr_ptr body;
};
struct CLet { std::optional<datatype> type; uqname variable; cexpr_ptr value; cexpr_ptr body; };
struct CIf { cexpr_ptr condition; cexpr_ptr then_branch; cexpr_ptr else_branch; };
struct CTypeswitch { cexpr_ptr operand; std::vector<case_clause<cexpr_ptr>> cases; };
struct CVar { uqname name; };
struct CLiteral { atomic_value value; };
struct CDocument { cexpr_ptr content; };
struct CPI { std::string target; std::string content; };
struct CComment { std::string text; };
struct CTextLiteral { std::string text; };
struct CText { cexpr_ptr content; };
struct CCall { rqname name; cexpr_list arguments; };
struct CSequence { cexpr_ptr first; cexpr_ptr second; };
// The bindings of the element's source scope that its parent in the query does not give it: those
// that it declares, and at an element outside any other the default namespace or its absence.
struct CElement { relem_symbol name; cexpr_ptr content; std::vector<namespace_binding> scope = {}; };
struct CComputedElement { cexpr_ptr name; cexpr_ptr content; std::vector<namespace_binding> scope = {}; };
struct CAttribute { rattr_symbol name; cexpr_ptr content; };
struct CComputedAttribute { cexpr_ptr name; cexpr_ptr content; };
struct CError { cexpr_ptr operand; };
struct CTreat { cexpr_ptr operand; model_ptr type; };
struct CValidate { cexpr_ptr operand; model_ptr type; };
struct CCast { cexpr_ptr operand; model_ptr type; };
// Starts from $kvu:dot. It is a forward or a reverse step, as its axis says.
struct CStep { axis direction; cnode_test test; };
struct CAssertSubtype { model_ptr left; model_ptr right; };
struct CAssertIntersect { model_ptr left; model_ptr right; };
struct CSome { std::optional<datatype> type; uqname variable; cexpr_ptr input; cexpr_ptr condition; };
struct CEvery { std::optional<datatype> type; uqname variable; cexpr_ptr input; cexpr_ptr condition; };
struct CKeyRef { std::string key; cexpr_ptr value; };
struct CTuple { std::vector<tuple_field> fields; };
struct CTupleField { cexpr_ptr tuple; uqname field; };
struct CForTuple { uqname variable; cexpr_ptr input; cexpr_ptr body; };
// clang-format on

using cexpr_desc =
    std::variant<CSort, CUnordered, CFor, CLet, CIf, CTypeswitch, CVar, CLiteral, CDocument, CPI,
                 CComment, CTextLiteral, CText, CCall, CSequence, CEmpty, CElement,
                 CComputedElement, CAttribute, CComputedAttribute, CError, CTreat, CValidate, CCast,
                 CStep, CAssertSubtype, CAssertIntersect, CSome, CEvery, CKeyRef, CTuple,
                 CTupleField, CForTuple>;

struct cexpr : tree_node<cexpr_desc> {
  using tree_node::tree_node;

  // The number of the node's kind, from 0 to 32.
  std::size_t get_cexpr_kind() const { return desc.index(); }

  // The static type, if it is certain; otherwise null. A rewrite may act on no other type.
  model_ptr certain_type() const { return annotation_is_certain ? annotation : nullptr; }

  mutable model_ptr annotation;  // the static type; null until typing has visited the node
  // Some typing rules are optimistic: they overlook comments, or that a parent may be missing. A
  // type is certain when the number of items and their kinds, names and atomic types are sure to
  // fit it. What it says of a node's content is never certain.
  mutable bool annotation_is_certain = false;
  expr_ptr origin;  // the surface expression that it stands for; may be null
};

cexpr_ptr fmkcexpr(cexpr_desc desc, expr_ptr origin, const finfo& loc, model_ptr annotation = {});
// A node with the annotation, origin and location of `old`.
cexpr_ptr rebuild(const cexpr& old, cexpr_desc desc);

// The arguments of a call of that function with that many of them; null for any other node.
const cexpr_list* arguments_of(const cexpr& node, std::string_view uri, std::string_view local,
                               std::size_t arity);

// The variables through which the core language reaches the context.
const uqname& kvu_dot();
const uqname& kvu_sequence();
const uqname& kvu_position();
const uqname& kvu_last();

}  // namespace korvu
