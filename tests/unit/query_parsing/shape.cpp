/*
 * Writes parsed trees as nested lists in text, so that tests can compare them as strings. The
 * shape_of functions create a shaper, whose overloads of of call one another down the tree, one
 * overload for a kind of node; list puts a head word and the rendered parts in parentheses. One
 * flag, fixed at construction, separates the exact form from the form by meaning, which ignores
 * single parentheses and white space between pieces of element content.
 */
#include "shape.hpp"

#include <fmt/format.h>

#include "foundations/overloaded.hpp"
#include "foundations/syntax/print_leaves.hpp"
#include "foundations/syntax/print_types.hpp"
#include "foundations/values/canonical_text.hpp"
#include "foundations/whitespace.hpp"

namespace korvu::test {
namespace {

class shaper {
 public:
  explicit shaper(showing shown) : is_exact_(shown == showing::exact) {}

  using text = std::string;

  text of(std::string_view word) { return text(word); }
  text of(const uqname& name) { return namespaces::string_of_uqname(name); }
  text of(const datatype& type) { return shape_of(type); }
  // A null node gives the empty string, which add_word then leaves out of the list.
  text of(const expr_ptr& node) { return node ? of(node->desc) : ""; }
  template <typename... Kinds>
  text of(const std::variant<Kinds...>& desc) {
    // The generic lambda is compiled for all alternatives of the variant, so a new kind of node
    // needs an overload of its own here.
    return match(desc, [&](const auto& kind) { return of(kind); });
  }
  template <typename Value>
  text of(const std::optional<Value>& value) {
    return value ? of(*value) : "";
  }
  // Items are joined without parentheses and so become direct members of the enclosing list. An
  // empty vector leaves no trace.
  template <typename Item>
  text of(const std::vector<Item>& items) {
    text joined;
    for (const Item& item : items) add_word(joined, of(item));
    return joined;
  }

  text of(const Slash&) { return "root"; }
  text of(const Dot&) { return "."; }
  text of(const DotDot&) { return ".."; }
  text of(const Var& n) { return '$' + of(n.name); }
  text of(const Literal& n) {
    // Doubles and decimals carry a prefix because their digits alone may agree: 1e0 and 1.0 must
    // not look the same. The default case scales by a million million, so .5 becomes
    // decimal:500000000000.0e-12.
    switch (n.value.type()) {
      case AtomicString: return fmt::format("\"{}\"", n.value.text());
      case AtomicInt: return datatypes::serialize_atomic_value(n.value);
      case AtomicDouble: return fmt::format("double:{}", n.value.get<AtomicDouble>());
      default:
        // Scaled, so that digits beyond the canonical text show.
        const decimal scaled = n.value.get<AtomicDecimal>() * decimal::of_string("1000000000000");
        return "decimal:" + scaled.to_string() + "e-12";
    }
  }
  text of(const Parenthesized& n) {
    // By meaning, (1) is the same as 1. Empty parentheses and those with several items keep their
    // seq, since they form a sequence and do not merely group.
    return !is_exact_ && n.items.size() == 1 ? of(n.items[0]) : list("seq", n.items);
  }
  text of(const Binary& n) { return list(print::string_of_bop(n.op), n.left, n.right); }
  text of(const Unary& n) { return list(print::string_of_uop(n.op), n.operand); }
  text of(const Range& n) { return list("to", n.from, n.to); }
  text of(const InstanceOf& n) { return list("instance", n.operand, n.type); }
  text of(const Unordered& n) { return list("unordered", n.operand); }
  text of(const Sort& n) { return list("sort", n.input, n.clause); }
  text of(const sort_clause& n) {
    return list(n.stability == stablekind::stable ? "stable" : "by", n.specs);
  }
  text of(const sort_spec& n) {
    // Only the marked choices show; a plain key such as k has neither suffix.
    return of(n.key) + (n.direction == sortkind::descending ? ":down" : "") +
           (n.empty_order == emptysortkind::empty_least ? ":least" : "");
  }
  // Type and position are both optional and may be missing. They cannot be confused, because a
  // type is printed in square brackets: (for a i A) has a position and (for b [item?] B) has a
  // type.
  text of(const For& n) { return list("for", n.variable, n.type, n.position, n.input); }
  text of(const Let& n) { return list("let", n.variable, n.type, n.value); }
  text of(const fl_expr& n) { return of(n.desc); }
  text of(const flwr_clauses& n) { return list("clauses", n.bindings, n.where, n.order_by); }
  text of(const Flwr& n) { return list("flwr", n.clauses, n.result); }
  text of(const If& n) { return list("if", n.condition, n.then_branch, n.else_branch); }
  text of(const binding& n) { return list("in", n.variable, n.type, n.input); }
  text of(const Some& n) { return list("some", n.bindings, n.condition); }
  text of(const Every& n) { return list("every", n.bindings, n.condition); }
  // A default branch appears as a case without a type, as in (case y e).
  text of(const case_clause<expr_ptr>& n) { return list("case", n.variable, n.test.type, n.body); }
  text of(const Typeswitch& n) { return list("typeswitch", n.operand, n.cases); }
  text of(const SlashPath& n) { return list("/", n.left, n.right); }
  text of(const DoubleSlashPath& n) { return list("//", n.left, n.right); }
  text of(const NameTest<uqname>& n) { return of(n.name); }
  text of(const KindTest& n) { return bprintf(print::print_node_kind, n); }
  text of(const Step& n) {
    if (n.direction == axis::child) return of(n.test);
    return fmt::format("{}::{}", print::string_of_axis(n.direction), of(n.test));
  }
  text of(const step_qualifier& n) { return of(n.predicate); }
  text of(const Filter& n) {
    // The head word tells predicates on an axis step from those on other expressions, so
    // ancestor::a[1] gives step and (a)[1] gives filter.
    return list(n.input->is<Step>() ? "step" : "filter", n.input, n.predicates);
  }
  text of(const Call& n) { return list("call", n.name, n.arguments); }
  text of(const CastAs& n) { return list("cast", n.type, n.operand); }
  text of(const TreatAs& n) { return list("treat", n.type, n.operand); }
  text of(const ValidateAs& n) { return list("validate", n.type, n.operand); }
  text of(const AssertSubtype& n) { return list("subtype", n.left, n.right); }
  text of(const AssertIntersect& n) { return list("intersects", n.left, n.right); }
  text of(const Element& n) {
    return list("element", n.name.string(), n.attributes, content_of(n.content));
  }
  // Attribute content is shown as it is in both modes; just element content goes through
  // content_of.
  text of(const Attribute& n) { return list("attribute", n.name.string(), n.content); }
  text of(const ComputedElement& n) { return list("element-named", n.name, n.content); }
  text of(const ComputedAttribute& n) { return list("attribute-named", n.name, n.content); }
  text of(const Document& n) { return list("document", n.content); }
  text of(const Text& n) { return list("text", n.content); }
  text of(const TextLiteral& n) {
    // The mark keeps white space that counts as content apart from white space that may be
    // dropped. It is shown in both modes, so losing such text makes the shapes differ.
    const bool is_kept = n.is_content && !n.text.empty() && whitespace::whitespace_only(n.text);
    return fmt::format("'{}'{}", n.text, is_kept ? "!" : "");
  }
  text of(const PI& n) { return list("pi", n.target, '\'' + n.content + '\''); }
  text of(const Comment& n) { return list("comment", '\'' + n.text + '\''); }

  text of(const simple_update& n) { return of(n.desc); }
  text of(const NoUpdate&) { return "()"; }
  text of(const Delete<expr_ptr>& n) { return list("delete", n.target); }
  text of(const Insert<expr_ptr>& n) {
    // Indexed by the numeric value of location, so the order of the names must follow the
    // enumerators.
    constexpr const char* names[] = {"last", "first", "into", "after", "before"};
    return list(names[static_cast<int>(n.location)], n.content, n.target);
  }
  text of(const FlwrUpdate& n) { return list("update", n.clauses, n.updates); }
  text of(const IfUpdate<expr_ptr>& n) {
    return list("update-if", n.condition, n.then_branch, n.else_branch);
  }

 private:
  // Lets list accept strings that are already rendered, such as the quoted content of a comment.
  text of(const text& word) { return word; }

  static void add_word(text& joined, const text& word) {
    // A blank is added just between two words that are not empty, so absent parts do not leave
    // double blanks.
    if (!joined.empty() && !word.empty()) joined += ' ';
    joined += word;
  }

  template <typename... Parts>
  text list(std::string_view head, const Parts&... parts) {
    text joined(head);
    (add_word(joined, of(parts)), ...);
    return '(' + joined + ')';
  }

  // Takes the list by value because it edits it; the tree that is being shown must stay unchanged.
  expr_list content_of(expr_list content) const {
    if (is_exact_) return content;
    // White space marked as content is no boundary, but an empty text is one even with that mark.
    const auto is_boundary = [](const expr_ptr& item) {
      const auto* literal = item->as<TextLiteral>();
      return literal && whitespace::whitespace_only(literal->text) &&
             (!literal->is_content || literal->text.empty());
    };
    // Boundaries are emptied, not removed, because an empty text still separates its neighbours:
    // {1}{2} must differ from {1, 2}.
    std::replace_if(content.begin(), content.end(), is_boundary, fmkexpr(TextLiteral{}, {}));
    // At the two ends there is nothing to separate, so a boundary there is dropped. For <a> <b/>
    // </a> the list ' ' b ' ' becomes '' b '' and then just b. Emptiness is tested again for the
    // front because the first removal may have taken the last item.
    if (!content.empty() && is_boundary(content.back())) content.pop_back();
    if (!content.empty() && is_boundary(content.front())) content.erase(content.begin());
    return content;
  }

  bool is_exact_;
};

}  // namespace

std::string shape_of(const expr_ptr& expression, showing shown) {
  return shaper(shown).of(expression);
}

std::string shape_of(const update_ptr& statement, showing shown) {
  // Unlike a null expression, a null statement is not allowed, as it is dereferenced at once.
  return shaper(shown).of(statement->desc);
}

std::string shape_of(const datatype& type) {
  // The brackets set a type apart from names and nodes in a list. There is no mode to choose,
  // since types have a single form.
  return '[' + bprintf(print::print_datatype, type) + ']';
}

}  // namespace korvu::test
