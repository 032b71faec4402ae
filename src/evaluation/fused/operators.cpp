// Arithmetic and comparisons. The commonest pairs of types are computed on the spot, a general
// comparison of two long sequences summarises one of them (some_pair.hpp), and all else goes to
// the built-in.
#include <algorithm>
#include <array>

#include "evaluation/builtins/arithmetic.hpp"
#include "evaluation/cast.hpp"
#include "evaluation/fused/comparison_shape.hpp"
#include "evaluation/fused/fusion.hpp"
#include "evaluation/fused/item_kinds.hpp"

namespace korvu::fused {
namespace {

// In the order of the enumeration.
constexpr std::array arithmetic_names = {"numeric-add", "numeric-subtract", "numeric-multiply",
                                         "numeric-divide", "numeric-mod"};

// The index of the matching name becomes the enumerator, so the array must keep the order of the
// enumeration: "numeric-multiply" sits at 2 and gives the enumerator of value 2. A call without
// exactly two arguments never enters the loop and finds nothing.
template <typename Enumeration, std::size_t Size>
std::optional<Enumeration> find_operator(const std::array<const char*, Size>& names,
                                         const call_shape& call) {
  for (std::size_t i = 0; i < Size && call.arguments.size() == 2; ++i) {
    if (call.source.name.is(namespaces::op_uri, names[i])) return static_cast<Enumeration>(i);
  }
  return std::nullopt;
}

std::optional<std::int64_t> small_whole_number(const item& value) {
  if (value.is(AtomicInt)) return value.get_atomic().get<AtomicInt>();
  if (value.is(AtomicInteger)) return value.get_atomic().get<AtomicInteger>().to_int64();
  return std::nullopt;
}

bool is_double_or_int(const item& value) { return value.is(AtomicDouble) || value.is(AtomicInt); }

// Requires is_double_or_int.
double double_of(const item& value) {
  const atomic_value& number = value.get_atomic();
  return value.is(AtomicInt) ? number.get<AtomicInt>() : number.get<AtomicDouble>();
}

bool is_number(const item& value) {
  return value.is_atomic() && datatypes::is_numeric(value.get_atomic().type());
}

bool is_plain_text(const item& value) { return value.is(AtomicUntyped) || value.is(AtomicString); }

std::string_view text_of(const item& value) { return value.get_atomic().text(); }

class generic_operator {
 public:
  generic_operator(linker& state, const call_shape& call)
      : callee_(state.builtin(call.source.name, 2)), location_(call.location) {}

  // The built-in takes its arguments as one array, so both sequences are copied, a cost paid only
  // where no direct path applies.
  [[gnu::noinline]] void apply(const sequence& left, const sequence& right, sequence& out) const {
    std::array<sequence, 2> arguments{left, right};
    callee_.apply(location_, arguments, out);
  }
  const nsenv& namespaces() const { return callee_.context().namespaces; }

 private:
  // Held by reference and carried along into the closures, so the callee must outlive the operands
  // made from it.
  const builtin_callee& callee_;
  finfo location_;
};

// Decides comparisons under rules fixed at link time. of_sequences serves a single call and
// of_some_pair the existential form. Both narrow down to functions on two items, which try the
// cheap representations first and end in by_builtin, so types without a shortcut still get the
// built-in's answer or error.
class comparator : public generic_operator {
 public:
  comparator(linker& state, const call_shape& call, const pair_rules& rules)
      : generic_operator(state, call), rules_(rules) {}

  bool of_sequences(const sequence& left, const sequence& right) const {
    // Empty or longer operands are left to the built-in, and past this line both reads of [0] are
    // in range.
    if (left.size() != 1 || right.size() != 1) return by_builtin(left, right);
    return rules_.promoted_to ? of_promoted_items(left[0], right[0]) : of_items(left[0], right[0]);
  }

  bool of_some_pair(const sequence& left, const sequence& right) const {
    const auto of_pair = [this](const item& first, const item& second) {
      return of_any_items(first, second);
    };
    // Below this, building the summaries costs more than it saves.
    constexpr std::size_t fewest_for_summaries = 8;
    // The shorter side decides: 8 items against 1000 still go through the loops, at most 8000
    // pairs, while 9 against 9 are summarised. An empty side also takes the loops, which then
    // compare nothing and give false.
    if (std::min(left.size(), right.size()) > fewest_for_summaries) {
      return some_pair_holds(namespaces(), rules_, left, right, of_pair);
    }
    for (const item& first : left) {
      for (const item& second : right) {
        if (of_pair(first, second)) return true;
      }
    }
    return false;
  }

 private:
  // An untyped item takes its type from the other one.
  bool of_any_items(const item& left, const item& right) const {
    if (rules_.promoted_to) return of_promoted_items(left, right);
    if (!rules_.converts_untyped) return of_items(left, right);
    // Text meets text as text, but untyped text meets a number as a number. Under less-than,
    // untyped "10" comes before untyped "9", because '1' sorts before '9'; against the integer 9
    // it becomes the double 10 and does not.
    if (is_plain_text(left) && is_plain_text(right)) return of_texts(left, right);
    if (left.is(AtomicUntyped) && is_number(right)) return of_items(as_double(left), right);
    if (right.is(AtomicUntyped) && is_number(left)) return of_items(left, as_double(right));
    return of_items(left, right);
  }

  // A typed variant promotes both items to its type, and refuses what does not promote.
  bool of_promoted_items(const item& left, const item& right) const {
    const atomic_type type = *rules_.promoted_to;
    if (type == AtomicInteger || type == AtomicDecimal) {
      const auto a = small_whole_number(left), b = small_whole_number(right);
      if (a && b) return arithmetic::compare(rules_.which, *a, *b);
    }
    if (type == AtomicDouble && is_double_or_int(left) && is_double_or_int(right)) {
      return arithmetic::compare(rules_.which, double_of(left), double_of(right));
    }
    // Items already of the target type need no promotion; a mixture that is left at this point
    // goes to the built-in, which promotes or refuses it.
    if (left.is(type) && right.is(type)) return of_items(left, right);
    return by_builtin(left, right);
  }

  item as_double(const item& value) const {
    return cast::eval_cast(namespaces(), AtomicDouble, value.get_atomic());
  }

  bool of_texts(const item& left, const item& right) const {
    return arithmetic::compare(rules_.which, text_of(left), text_of(right));
  }

  bool of_items(const item& left, const item& right) const {
    if (is_double_or_int(left) && is_double_or_int(right)) {
      return arithmetic::compare(rules_.which, double_of(left), double_of(right));
    }
    if (left.is(AtomicString) && right.is(AtomicString)) return of_texts(left, right);
    // The optionals are tested for presence, not value, so 0 compares like other numbers. Two
    // AtomicInt were taken by the first test, so at least one side is an AtomicInteger here.
    if (const auto a = small_whole_number(left), b = small_whole_number(right); a && b) {
      return arithmetic::compare(rules_.which, *a, *b);
    }
    return by_builtin(left, right);
  }

  bool by_builtin(const sequence& left, const sequence& right) const {
    sequence answer;
    apply(left, right, answer);
    return datamodel::extract_bool_item(answer);
  }

  pair_rules rules_;
};

// Two AtomicInt are computed as AtomicInt, and a double on either side makes the result a double:
// 2 and 0.5 under addition give 2.5. Other types, untyped and decimal among them, give nullopt,
// which sends the caller to the built-in.
std::optional<item> compute_directly(arithmetic::operation which, const item& a, const item& b) {
  if (a.is(AtomicInt) && b.is(AtomicInt)) {
    return item::of<AtomicInt>(
        arithmetic::apply(which, a.get_atomic().get<AtomicInt>(), b.get_atomic().get<AtomicInt>()));
  }
  if (!is_double_or_int(a) || !is_double_or_int(b)) return std::nullopt;
  return item::of<AtomicDouble>(arithmetic::apply(which, double_of(a), double_of(b)));
}

}  // namespace

// Tries the call as a comparison, then as arithmetic; nullopt says that it is neither. The
// operands are read by index, so `arguments` must hold both in linked form, left first.
std::optional<operand> fuse_operator(linker& state, const call_shape& call,
                                     const std::vector<operand>& arguments) {
  if (std::optional<pair_rules> rules = comparison_rules_of(call)) {
    // A single call compares its operands as they are.
    rules->converts_untyped = false;
    return make_condition([compare = comparator(state, call, *rules), left = arguments[0],
                           right = arguments[1]](frame variables) {
      // Naming the left operand fixes the order: it is evaluated before the right one, which two
      // temporaries in one argument list would not guarantee.
      const evaluated first(left, variables);
      return compare.of_sequences(*first, *evaluated(right, variables));
    });
  }
  const auto which = find_operator<arithmetic::operation>(arithmetic_names, call);
  if (!which) return std::nullopt;
  return make_action([which = *which, generic = generic_operator(state, call), left = arguments[0],
                      right = arguments[1]](frame variables, sequence& out) {
    const evaluated a(left, variables);
    const evaluated b(right, variables);
    if (a->size() == 1 && b->size() == 1) {
      if (auto result = compute_directly(which, a->front(), b->front())) {
        return out.push_back(std::move(*result));
      }
    }
    generic.apply(*a, *b, out);
  });
}

// The operand of an arithmetic operator or a value comparison.
std::optional<operand> fuse_untyped_cast(linker& state, const cexpr_ptr& expression) {
  const std::optional<untyped_switch> shape = as_untyped_switch(expression);
  // The default branch has to hand back its own variable unchanged. Only then can a view that
  // passes everything but a single untyped item straight through stand for the switch.
  if (!shape || !shape->otherwise.variable ||
      !is_variable(shape->otherwise.body, *shape->otherwise.variable)) {
    return std::nullopt;
  }
  for (const atomic_type target : {AtomicDouble, AtomicString, AtomicInteger}) {
    if (!is_cast_of(shape->cast, target, shape->untyped)) continue;
    // Where the operand cannot give an untyped item, the cast branch is dead and the operand alone
    // stands for the whole switch.
    if (!may_give(state, shape->operand, item_kinds::untyped)) return state.link(shape->operand);
    return make_view(
        [target, source = state.link(shape->operand), &namespaces = state.namespaces()](
            frame variables, sequence& scratch) -> const sequence& {
          const sequence& value = source.view(variables, scratch);
          if (value.size() != 1 || !value[0].is(AtomicUntyped)) return value;
          // `value` may refer to `scratch` itself, so the new item has to be complete before
          // `scratch` is overwritten.
          return scratch = item(cast::eval_cast(namespaces, target, value[0].get_atomic()));
        });
  }
  return std::nullopt;
}

// some $a in A satisfies some $b in B satisfies op($a, $b), in any of its forms. B is evaluated
// once, not for each $a.
std::optional<operand> fuse_general_comparison(linker& state, const cexpr_ptr& expression) {
  const std::optional<comparison_form> shape = as_comparison(state.facts(), expression);
  if (!shape || !shape->left.is_sequence || !shape->right.is_sequence ||
      !shape->left.is_always_evaluated) {
    return std::nullopt;
  }
  return make_condition([compare = comparator(state, shape->call, shape->rules),
                         left = state.link(shape->left.operand),
                         right = state.link(shape->right.operand)](frame variables) {
    const evaluated firsts(left, variables);
    // Without a left item the loops would never reach the right operand, so it must stay
    // unevaluated here, or an error in it would surface.
    if (firsts->empty()) return false;
    return compare.of_some_pair(*firsts, *evaluated(right, variables));
  });
}

}  // namespace korvu::fused
