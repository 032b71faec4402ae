// Prints surface expressions and updates. grouping.hpp decides on the parentheses.
//
// One more thing could change the meaning: an asterisk after white space is a multiplication. So a
// wildcard step is written at once, without a break, behind a bracket or a slash, and as child::*
// everywhere else.
#include "foundations/syntax/print_surface.hpp"

#include "foundations/error.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/syntax/print_leaves.hpp"
#include "foundations/syntax/print_operand.hpp"
#include "foundations/syntax/print_types.hpp"
#include "foundations/syntax/print_updates.hpp"

namespace korvu::print {
namespace {

// Declared ahead because the printing is recursive: print_at visits a node with kind_printer,
// whose operands come back here through the closures of at and adjoining.
void print_at(formatter& out, const expr& expression, const place& where);

// Gives a closure for %a. It holds the pointer by reference and the place by value, so the
// expression pointer must outlive the print call that uses it. A wildcard step at the start comes
// out as child::*, since nothing here calls begin.
auto at(const expr_ptr& expression, place where = {}) {
  return [&expression, where](formatter& out) { print_at(out, *expression, where); };
}

void print_single(formatter& out, const expr_ptr& expression) { print_at(out, *expression, {}); }

// Covers both * and *:name, which start with an asterisk. A test such as p:* starts with a name
// and needs no special care.
bool is_wildcard_step(const expr& expression) {
  const auto* step = expression.as<Step>();
  const auto* test = step ? std::get_if<NameTest<uqname>>(&step->test) : nullptr;
  return test && step->direction == axis::child && test->name.prefix.kind == WildcardPrefix;
}

// Writes the wildcard with which the expression starts, if any, before a box can start a line.
place begin(formatter& out, const expr& expression, place where) {
  // The wildcard may sit deep on the left side: in * + 1 it is the left operand of the sum.
  // Writing it here puts it before the box that the sum opens, and is_begun then tells the step,
  // once it is reached, that its text is already out.
  const expr* first = leftmost(expression, where);
  where.is_begun = first && is_wildcard_step(*first);
  if (where.is_begun) print_node_test(out, std::get<Step>(first->desc).test);
  return where;
}

// For an expression directly behind a bracket, a slash or a sign.
auto adjoining(const expr_ptr& expression, place where = {}) {
  // The wildcard is written when the formatter runs the closure, not when the closure is made, so
  // it lands right behind the bracket or sign in the format string.
  return [&expression, where](formatter& out) {
    print_at(out, *expression, begin(out, *expression, where));
  };
}

void print_after_break(formatter& out, const expr& expression, place where) {
  where = begin(out, expression, where);
  // No break may come between the bracket or slash and an asterisk, so the hint is given up once
  // begin has written one.
  if (!where.is_begun) out.hint();
  print_at(out, expression, where);
}

// Expects at least one item, because the first is skipped as already printed. Later items follow a
// blank or a line end, so a wildcard among them takes its child::* form.
void print_further_items(formatter& out, std::span<const expr_ptr> items, print_level level) {
  for (const expr_ptr& item : items.subspan(1)) out.print(",@ %a", at(item, {level}));
}

// Looks at the leftmost expression, so that a double negation is also found as the left operand of
// something larger, as in --1 + 2. Grouping around the inner operand is looked through, because it
// does not by itself put a parenthesis between the signs.
bool starts_with_two_minus_signs(const expr& expression) {
  const auto negation = [](const expr* node) {
    const Unary* unary = node ? node->as<Unary>() : nullptr;
    return unary && unary->op == uop::minus ? unary : nullptr;
  };
  const Unary* outer = negation(leftmost(expression, {}));
  return outer && negation(&ungrouped(*outer->operand));
}

// An empty list gives "()", as print_bracket_content then writes nothing, not even a break.
void print_arguments(formatter& out, std::span<const expr_ptr> items) {
  out.print("(%a)", with(print_bracket_content, items, print_level::sort));
}

void print_parenthesized(formatter& out, const expr_ptr& item) { print_arguments(out, {&item, 1}); }

void print_braced(formatter& out, std::span<const expr_ptr> items) {
  // An opening brace followed by two minus signs would start a comment, so {--1} is written with a
  // blank behind the brace.
  const bool would_open_comment = !items.empty() && starts_with_two_minus_signs(*items.front());
  out.print("{%s%a}", would_open_comment ? " " : "",
            with(print_bracket_content, items, print_level::sort));
}

// An empty list is an internal error. Each key after the first opens a box that stays open to the
// end, so the keys nest; the last loop closes one box fewer than there are keys, two for three
// keys.
void print_sort_specs(formatter& out, const std::vector<sort_spec>& specs) {
  if (specs.empty()) throw error::query(error::Internal_Error, "Empty sort kind");
  for (const sort_spec& spec : specs) {
    if (&spec != &specs.front()) out.print(",@ @[");
    out.print("@[@[%a@] @[%s@] @[%s@]@]", at(spec.key), string_of_sortkind(spec.direction),
              string_of_emptysortkind(spec.empty_order));
  }
  for (std::size_t opened = 1; opened < specs.size(); ++opened) out.close();
}

template <typename Binder>
void print_typed_variable(formatter& out, const Binder& binder) {
  print_variable(out, binder.variable);
  print_optdatatype(out, binder.type);
}

void print_clause(formatter& out, const Let& clause) {
  print_typed_variable(out, clause);
  out.print(" :=@ %a", at(clause.value, {print_level::flwr}));
}

void print_clause(formatter& out, const For& clause) {
  print_typed_variable(out, clause);
  if (clause.position) out.print(" at %a", with(print_variable, *clause.position));
  out.print(" in@ %a", at(clause.input, {print_level::flwr}));
}

// Neighbouring clauses of the same kind share one keyword: for, for, let prints as "for $a in ...,
// $b in ... let $c := ...". Either branch opens exactly one box, which the close after the match
// ends. The where and order by parts follow the bindings, and a list without bindings is an
// internal error.
void print_clauses(formatter& out, const flwr_clauses& clauses) {
  if (clauses.bindings.empty()) throw error::query(error::Internal_Error, "Empty flower");
  const fl_expr* previous = nullptr;
  for (const fl_expr& clause : clauses.bindings) {
    if (previous && previous->desc.index() == clause.desc.index()) {
      out.print(",@;<1 4>@[<hv -2>");
    } else {
      if (previous) out.hint(1);
      out.print("@[<hv 2>%s ", std::holds_alternative<Let>(clause.desc) ? "let" : "for");
    }
    match(clause.desc, [&](const auto& kind) { print_clause(out, kind); });
    out.close();
    previous = &clause;
  }
  if (clauses.where) out.print("@ @[<hv 2>where@ %a@]", at(clauses.where, {print_level::flwr}));
  if (clauses.order_by) {
    out.print("@ @[<hv 2>%sorder by@ %a@]", string_of_stablekind(clauses.order_by->stability),
              with(print_sort_specs, clauses.order_by->specs));
  }
}

// Before a parenthesis these words would read as a kind test, and only a comment keeps them apart.
void print_conversion_type(formatter& out, const datatype& type) {
  // The type is printed to a string first because the check needs its last word. Without a blank
  // in the text, rfind gives npos, and adding one wraps to 0, so the whole text is the word. For
  // the type text, the result is "text {-- --}" before the caller's parenthesis.
  const std::string text = bprintf(print_datatype, type);
  const std::string_view word = std::string_view(text).substr(text.rfind(' ') + 1);
  out.text(text);
  if (word == "node" || word == "text" || word == "comment" || word == "processing-instruction") {
    out.text(" {-- --}");
  }
}

// Prints one expression, apart from its parentheses.
class kind_printer {
 public:
  // The members are references, and print_at passes a place that is a temporary, so a printer must
  // not outlive the full expression that creates it.
  kind_printer(formatter& out, const expr& whole, const place& where)
      : out_(out), whole_(whole), where_(where) {}

  void operator()(const Slash&) { out_.text("/"); }
  void operator()(const Dot&) { out_.text("."); }
  void operator()(const DotDot&) { out_.text(".."); }
  void operator()(const Var& node) { print_variable(out_, node.name); }
  void operator()(const Literal& node) { out_.text(string_of_literal(node.value)); }

  void operator()(const Parenthesized& node) {
    if (node.items.empty()) return out_.text("()");
    // Each item but the last opens a box that also holds the items after it.
    out_.print("%a", first(node.items.front()));
    // The first item uses the box opened by print_at or print_in_own_box, and the last opens none,
    // which leaves two fewer boxes than items. Four items open boxes at indexes 1 and 2, and the
    // loop below closes those two.
    for (std::size_t index = 1; index < node.items.size(); ++index) {
      out_.print(",@ ");
      if (index + 1 < node.items.size()) out_.open(box_kind::hov, 1);
      print_single(out_, node.items[index]);
    }
    for (std::size_t opened = 2; opened < node.items.size(); ++opened) out_.close();
  }

  void operator()(const Sort& node) {
    out_.print("@[<hv 0>%a@ @[<hv 2>%ssort by (@,%a@;<0 -2>)@]@]", first(node.input),
               string_of_stablekind(node.clause.stability),
               with(print_sort_specs, node.clause.specs));
  }
  void operator()(const Unordered& node) {
    out_.print("@[<hv 2>unordered@ %a@]", last(node.operand));
  }
  void operator()(const Binary& node) {
    out_.print("@[<hov 1>%a@ @[<hov 1>%s@ %a@]@]", first(node.left), string_of_bop(node.op),
               last(node.right));
  }
  void operator()(const Range& node) { out_.print("%a to %a", first(node.from), last(node.to)); }
  // The operand touches the sign, so a wildcard can stay a plain asterisk there.
  void operator()(const Unary& node) {
    out_.print("%s%a", string_of_uop(node.op),
               adjoining(node.operand, last_operand_place(whole_, where_)));
  }
  void operator()(const InstanceOf& node) {
    out_.print("%a@ @[<hv 2>instance of@ %a@]", first(node.operand),
               with(print_datatype, node.type));
  }

  void operator()(const Flwr& node) {
    out_.print("%a@ @[<hv 2>return@ %a@]", with(print_clauses, node.clauses), last(node.result));
  }
  // The condition stands right behind a parenthesis and may begin with an asterisk. The then
  // branch is enclosed by its keywords and gets a level of its own, while the else branch ends the
  // expression and so depends on what surrounds the whole.
  void operator()(const If& node) {
    out_.print("if (%a)@ @[<hv 2>then@ %a@]@ @[<hv 2>else@ %a@]", adjoining(node.condition),
               at(node.then_branch, {print_level::if_}), last(node.else_branch));
  }
  void operator()(const Some& node) { print_quantifier("some", node); }
  void operator()(const Every& node) { print_quantifier("every", node); }
  void operator()(const Typeswitch& node) {
    // Leaves the outer box open for the clauses; the close after the loop ends it.
    out_.print("@[<hv 2>@[<hv 2>typeswitch %a@]@ ", with(print_parenthesized, node.operand));
    for (const auto& clause : node.cases) {
      print_pattern(out_, clause.test, clause.variable, print_variable);
      out_.print("%sreturn@;<1 2>%a@;", clause.test.type ? " " : "", last(clause.body));
    }
    out_.close();
  }

  void operator()(const SlashPath& node) { print_path(node, "/"); }
  void operator()(const DoubleSlashPath& node) { print_path(node, "//"); }
  void operator()(const Step& node) {
    // begin has already written this step, so printing it again would double the asterisk.
    if (where_.is_begun) return;
    if (node.direction == axis::attribute) {
      // Goes through text, because an at sign in a format string would start a layout directive.
      out_.text("@");
    } else if (node.direction != axis::child || is_wildcard_step(whole_)) {
      // The child axis is normally left out. A wildcard that gets here was not written by begin,
      // so it may follow white space and needs child:: to keep it from reading as a
      // multiplication.
      out_.print("%s::", string_of_axis(node.direction));
    }
    print_node_test(out_, node.test);
  }
  void operator()(const Filter& node) {
    out_.print("@[<hv 1>%a", first(node.input));
    for (const step_qualifier& qualifier : node.predicates) {
      out_.hint(0, &qualifier == &node.predicates.front() ? 0 : 1);
      // A predicate begins right behind its bracket, so a[*] keeps the short wildcard.
      out_.print("[%a]", adjoining(qualifier.predicate));
    }
    out_.close();
  }

  void operator()(const Call& node) {
    out_.print("@[<hv 2>%a%a@]", with(print_uqname, node.name),
               with(print_arguments, node.arguments));
  }
  void operator()(const CastAs& node) { print_conversion("cast", node); }
  void operator()(const TreatAs& node) { print_conversion("treat", node); }
  // Writes its own parentheses and prints the operand at the conversion level, where cast and
  // treat use the argument list printer with its sort level.
  void operator()(const ValidateAs& node) {
    out_.print("@[<hv 1>validate as %a (%a)@]", with(print_conversion_type, node.type),
               adjoining(node.operand, {print_level::conversion}));
  }
  void operator()(const AssertSubtype& node) { print_assertion("<:", node); }
  void operator()(const AssertIntersect& node) { print_assertion("/\\", node); }

  void operator()(const Element& node) {
    // Tags are used just when they mean the same; otherwise the element takes the keyword form
    // that attributes also use.
    if (has_direct_form(node)) return print_direct(out_, node);
    print_named("element", node);
  }
  void operator()(const Attribute& node) { print_named("attribute", node); }
  void operator()(const ComputedElement& node) { print_computed("element", node); }
  void operator()(const ComputedAttribute& node) { print_computed("attribute", node); }
  void operator()(const Document& node) {
    out_.print("@[<hv 2>document %a@]", with(print_braced, node.content));
  }
  void operator()(const Text& node) {
    out_.print("@[<hv 2>text %a@]", with(print_braced, node.content));
  }
  void operator()(const TextLiteral& node) {
    // Building a string value and printing it as a literal doubles the quotes inside the text.
    out_.print("@[<hv 2>text {@,%s@;<0 -2>}@]",
               string_of_literal(atomic_value::build<AtomicString>(node.text)));
  }
  void operator()(const PI& node) { print_direct(out_, node); }
  void operator()(const Comment& node) { print_direct(out_, node); }

 private:
  using operand_printer = decltype(at(std::declval<const expr_ptr&>()));

  // The place is derived from both the node and its own surroundings, so parentheses deep inside
  // still depend on what stands outside. It also has to carry is_begun down to a step that begin
  // has written.
  operand_printer first(const expr_ptr& operand) const {
    return at(operand, first_operand_place(whole_, where_));
  }
  // The counterpart for the operand that ends the expression, where what follows the whole also
  // follows the operand.
  operand_printer last(const expr_ptr& operand) const {
    return at(operand, last_operand_place(whole_, where_));
  }

  template <typename Quantifier>
  void print_quantifier(std::string_view keyword, const Quantifier& node) {
    out_.print("@[<hv 0>@[<hv 5>%s ", keyword);
    print_comma_separated(out_, node.bindings, [](formatter& out, const binding& each) {
      out.print("@[<hv -3>%a in@ %a@]", with(print_typed_variable<binding>, each), at(each.input));
    });
    out_.print("@]@ @[<hv 2>satisfies@ %a@]@]", last(node.condition));
  }

  template <typename Path>
  void print_path(const Path& path, std::string_view slashes) {
    out_.open(box_kind::hv, 1);
    // A root on the left is not printed, because the slashes below already stand for it. Otherwise
    // the path /a would come out as //a, which is a different path.
    if (!ungrouped(*path.left).template is<Slash>()) first(path.left)(out_);
    out_.text(slashes);
    print_after_break(out_, *path.right, last_operand_place(whole_, where_));
    out_.close();
  }

  template <typename Conversion>
  void print_conversion(std::string_view keyword, const Conversion& node) {
    out_.print("@[<hv 2>%s as %a %a@]", keyword, with(print_conversion_type, node.type),
               with(print_parenthesized, node.operand));
  }

  template <typename Assertion>
  void print_assertion(std::string_view sign, const Assertion& node) {
    out_.print("@[<hv 2>assert as (@,%a %s %a@;<0 -2>)@]", with(print_datatype, node.left), sign,
               with(print_datatype, node.right));
  }

  template <typename Constructor>
  void print_named(std::string_view keyword, const Constructor& node) {
    out_.print("@[<hv 2>%s ", keyword);
    // The box opened above stays open across these calls and is closed by the last print.
    print_symbol_escape(out_, node.name);
    out_.print(" %a@]", with(print_braced, node.content));
  }

  template <typename Constructor>
  void print_computed(std::string_view keyword, const Constructor& node) {
    out_.print("@[<hv 2>%s ", keyword);
    // The name is an expression here, so it gets braces like the content, through a span over the
    // single pointer.
    print_braced(out_, {&node.name, 1});
    out_.print(" %a@]", with(print_braced, node.content));
  }

  formatter& out_;
  const expr& whole_;
  const place& where_;
};

// For these kinds the box of the parentheses, if there are any, takes the place of their own.
void print_in_own_box(formatter& out, const expr& expression, const place& where) {
  // The visitors for these kinds write breaks without opening a box around the whole, so one is
  // supplied here. print_at skips this function when it adds parentheses, since its own box then
  // serves. An empty list has nothing to break and takes the general route.
  if (expression.is<InstanceOf>()) {
    out.open(box_kind::plain);
  } else if (expression.is<Flwr>() || expression.is<If>()) {
    out.open(box_kind::hv);
  } else if (const auto* list = expression.as<Parenthesized>(); list && !list->items.empty()) {
    out.open(box_kind::hov, 1);
  } else {
    return std::visit(kind_printer(out, expression, where), expression.desc);
  }
  std::visit(kind_printer(out, expression, where), expression.desc);
  out.close();
}

void print_at(formatter& out, const expr& expression, const place& where) {
  // The recursion is as deep as the expression is nested, so the stack is checked at every level.
  check_stack();
  // Grouping kept from the source is dropped first, and needs_parentheses then decides afresh from
  // the bare expression and its place.
  const expr& bare = ungrouped(expression);
  if (!needs_parentheses(bare, where)) return print_in_own_box(out, bare, where);
  out.open(bare.is<Parenthesized>() ? box_kind::hov : box_kind::hv, 1);
  out.text("(");
  // Inside the parentheses the outer place no longer matters, so the content starts over at the
  // comma list level. begin must run after the parenthesis is written, because it may put out an
  // asterisk that has to touch it.
  std::visit(kind_printer(out, bare, begin(out, bare, {print_level::comma_list})), bare.desc);
  out.text(")");
  out.close();
}

}  // namespace

void print_bracket_content(formatter& out, std::span<const expr_ptr> items, print_level level) {
  if (items.empty()) return;
  print_after_break(out, *items.front(), {level});
  print_further_items(out, items, level);
  // The negative offset takes back the indentation of a box indented by two, so that a closing
  // bracket on its own line lines up with the start of the construct.
  out.hint(0, -2);
}

// The list must not be empty, as its first item is read without a check.
void print_tight_list(formatter& out, std::span<const expr_ptr> items, print_level level) {
  adjoining(items.front(), {level})(out);
  print_further_items(out, items, level);
}

// At this level a comma list can stand without parentheses, so the caller has to provide a context
// that allows one. print_single_expr is for places that take a single expression.
void print_expr(formatter& out, const expr_ptr& expression) {
  adjoining(expression, {print_level::comma_list})(out);
}

void print_single_expr(formatter& out, const expr_ptr& expression) { at(expression)(out); }

// The printers for updates are generic over the expression type, so print_single is handed to them
// as the way to print an operand. A loop shares print_clauses with queries, and with it the error
// for missing bindings.
void print_update(formatter& out, const update_ptr& statement) {
  match(
      statement->desc,
      [&](const simple_update& simple) { print_simple_update(out, simple, print_single); },
      [&](const FlwrUpdate& loop) {
        out.print("@[<hv 2>update@ @[<hv 0>%a@ %a@]@]", with(print_clauses, loop.clauses),
                  with(print_simple_updates<expr_ptr>, loop.updates, &print_single));
      },
      [&](const IfUpdate<expr_ptr>& choice) {
        out.print("@[<hv 2>update@ %a@]", with(print_if_update<expr_ptr>, choice, &print_single));
      });
}

// Ends the line and flushes, so the text is complete when the call returns.
void print_expr_body(formatter& out, const expr_ptr& expression) {
  out.print("%a\n@?", with(print_single_expr, expression));
}

void print_update_body(formatter& out, const update_ptr& statement) {
  out.print("%a\n@?", with(print_update, statement));
}

}  // namespace korvu::print
