// The surface language: expressions as the parser builds them.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundations/node_kind.hpp"
#include "foundations/syntax/datatype.hpp"
#include "foundations/syntax/tree_node.hpp"
#include "foundations/values/atomic_value.hpp"

namespace korvu {

// Declared ahead so that the node kinds below can refer to expressions: a ref accepts an
// incomplete type, while the variant over the kinds needs them complete.
struct expr;
using expr_ptr = ref<const expr>;
using expr_list = std::vector<expr_ptr>;

// clang-format off
enum class bop {
  intersect, union_, except, bar,
  and_, or_,
  precedes, follows,
  eq, ne, lt, le, gt, ge,                                   // on values
  equal, not_equal, is, isnot,
  less, greater, less_equal, greater_equal,
  plus, minus, times, div, idiv, mod,
};
// clang-format on
enum class uop { plus, minus };

enum class sortkind { ascending, descending };
// The rank of an empty key is settled before the direction applies, so empty_greatest with
// descending puts empty keys first.
enum class emptysortkind { empty_greatest, empty_least };
enum class stablekind { stable, not_stable };

struct sort_spec {
  expr_ptr key;
  sortkind direction;
  emptysortkind empty_order;
};

// Stability is chosen once for the whole clause, while each key carries its own direction and rank
// for empty keys.
struct sort_clause {
  stablekind stability;
  std::vector<sort_spec> specs;
};

struct KindTest {
  enum { comment, text, node, processing_instruction } kind;
  std::optional<std::string> target = {};  // of a processing instruction

  // The target takes part, so tests for two differently named processing instructions are unequal.
  bool operator==(const KindTest&) const = default;
};

// A template because surface steps test a uqname, while the core language's cnode_test holds an
// rqname.
template <typename Name>
struct NameTest {
  Name name;

  bool operator==(const NameTest&) const = default;
};

using node_test = std::variant<NameTest<uqname>, KindTest>;

// clang-format off
struct Let { std::optional<datatype> type; uqname variable; expr_ptr value; };
struct For {
  std::optional<datatype> type;
  uqname variable;
  // The variable after "at", as $i in "for $x at $i in $items"; absent when the clause has none.
  std::optional<uqname> position;
  expr_ptr input;
};
struct fl_expr { std::variant<Let, For> desc; finfo loc; };

struct binding { std::optional<datatype> type; uqname variable; expr_ptr input; };
struct step_qualifier { expr_ptr predicate; finfo loc; };
// clang-format on

template <typename Body>
struct case_clause {
  pattern test;
  // Absent when the case gives its operand no name.
  std::optional<uqname> variable;
  Body body;
};

// Everything of a FLWR expression that comes before its "return".
struct flwr_clauses {
  // Let and For share one list because their order matters: a clause may use the variables of
  // those before it.
  std::vector<fl_expr> bindings;
  expr_ptr where;  // may be null
  std::optional<sort_clause> order_by;
};

// clang-format off
struct Slash {};
struct Dot {};
struct DotDot {};
struct Sort { expr_ptr input; sort_clause clause; };
struct Unordered { expr_ptr operand; };
struct Binary { expr_ptr left; bop op; expr_ptr right; };
struct Flwr { flwr_clauses clauses; expr_ptr result; };
struct If { expr_ptr condition; expr_ptr then_branch; expr_ptr else_branch; };
// One node may bind several variables, as in "some $x in $a, $y in $b satisfies $x = $y", whereas
// the core CSome binds one.
struct Some { std::vector<binding> bindings; expr_ptr condition; };
struct Every { std::vector<binding> bindings; expr_ptr condition; };
struct Typeswitch { expr_ptr operand; std::vector<case_clause<expr_ptr>> cases; };
struct InstanceOf { expr_ptr operand; datatype type; };
struct Range { expr_ptr from; expr_ptr to; };
struct Unary { uop op; expr_ptr operand; };
struct SlashPath { expr_ptr left; expr_ptr right; };
struct DoubleSlashPath { expr_ptr left; expr_ptr right; };
// Holds no input of its own; in a path, the left side of the SlashPath or DoubleSlashPath supplies
// it.
struct Step { axis direction; node_test test; };
// The order of the predicates counts, since a positional one such as [1] numbers what the earlier
// ones have kept.
struct Filter { expr_ptr input; std::vector<step_qualifier> predicates; };
struct Var { uqname name; };
struct Literal { atomic_value value; };
struct Call { uqname name; expr_list arguments; };
struct Parenthesized { expr_list items; };
struct CastAs { expr_ptr operand; datatype type; };
struct TreatAs { expr_ptr operand; datatype type; };
struct ValidateAs { expr_ptr operand; datatype type; };
// The attributes include the namespace declarations, and each entry must be an Attribute, or
// get_ns_attributes throws.
struct Element { elem_symbol name; expr_list attributes; expr_list content; };
struct ComputedElement { expr_ptr name; expr_list content; };
// When the name declares a namespace, the content must be empty or a single TextLiteral or
// Literal.
struct Attribute { attr_symbol name; expr_list content; };
struct ComputedAttribute { expr_ptr name; expr_list content; };
struct Document { expr_list content; };
struct TextLiteral {
  std::string text;
  bool is_content = false;  // beside a reference or in CDATA, so never boundary white space
};
struct Text { expr_list content; };
struct PI { std::string target; std::string content; };
struct Comment { std::string text; };
struct AssertSubtype { datatype left; datatype right; };
struct AssertIntersect { datatype left; datatype right; };
// clang-format on

using expr_desc =
    std::variant<Slash, Dot, DotDot, Sort, Unordered, Binary, Flwr, If, Some, Every, Typeswitch,
                 InstanceOf, Range, Unary, SlashPath, DoubleSlashPath, Step, Filter, Var, Literal,
                 Call, Parenthesized, CastAs, TreatAs, ValidateAs, Element, ComputedElement,
                 Attribute, ComputedAttribute, Document, TextLiteral, Text, PI, Comment,
                 AssertSubtype, AssertIntersect>;

struct expr : tree_node<expr_desc> {
  using tree_node::tree_node;
};

// The result points to a const node, so a rewrite builds a new node instead of changing one that
// other trees may share.
expr_ptr fmkexpr(expr_desc desc, const finfo& loc);

}  // namespace korvu
