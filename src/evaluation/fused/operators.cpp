// Arithmetic and comparisons. The commonest pairs of types are computed on the spot, and all
// others go to the built-in.
#include <algorithm>
#include <array>
#include <limits>
#include <unordered_set>

#include "evaluation/builtins/arithmetic.hpp"
#include "evaluation/cast.hpp"
#include "evaluation/fused/fusion.hpp"
#include "evaluation/fused/item_kinds.hpp"

namespace korvu::fused {
namespace {

// In the order of the enumerations.
constexpr std::array arithmetic_names = {"numeric-add", "numeric-subtract", "numeric-multiply",
                                         "numeric-divide", "numeric-mod"};
constexpr std::array comparison_names = {"equal", "nequal", "lt", "gt", "le", "ge"};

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

bool is_untyped(const item& value) { return value.is(AtomicUntyped); }

std::optional<std::string_view> text_key(const item& value) {
  return is_plain_text(value) ? std::optional(text_of(value)) : std::nullopt;
}

// The double that equals a number exactly, or that an untyped value becomes beside a number.
std::optional<double> number_key(const nsenv& namespaces, const item& value) {
  constexpr std::int64_t exact_limit = std::int64_t{1} << std::numeric_limits<double>::digits;
  if (const auto whole = small_whole_number(value)) {
    if (*whole < -exact_limit || *whole > exact_limit) return std::nullopt;
    return static_cast<double>(*whole);
  }
  if (!is_untyped(value) && !value.is(AtomicDouble) && !value.is(AtomicFloat)) return std::nullopt;
  const auto number = cast::try_cast(namespaces, AtomicDouble, value.get_atomic());
  return number ? std::optional(number->get<AtomicDouble>()) : std::nullopt;
}

// Whether the two sides have a key in common; nothing unless every item has a key.
template <typename Key, typename KeyOf>
std::optional<bool> intersect(const sequence& left, const sequence& right, KeyOf key_of) {
  const bool left_is_smaller = left.size() < right.size();
  std::unordered_set<Key> keys;
  for (const item& next : left_is_smaller ? left : right) {
    const std::optional<Key> key = key_of(next);
    if (!key) return std::nullopt;
    // A NaN equals nothing, and all NaNs would pile up in one bucket.
    if (arithmetic::compare(arithmetic::comparison::equal, *key, *key)) keys.insert(*key);
  }
  bool found = false;
  for (const item& next : left_is_smaller ? right : left) {
    const std::optional<Key> key = key_of(next);
    if (!key) return std::nullopt;
    found = found || keys.contains(*key);
  }
  return found;
}

class generic_operator {
 public:
  generic_operator(linker& state, const call_shape& call)
      : callee_(state.builtin(call.source.name, 2)), location_(call.location) {}

  [[gnu::noinline]] void apply(const sequence& left, const sequence& right, sequence& out) const {
    std::array<sequence, 2> arguments{left, right};
    callee_.apply(location_, arguments, out);
  }
  const nsenv& namespaces() const { return callee_.context().namespaces; }

 private:
  const builtin_callee& callee_;
  finfo location_;
};

class comparator : public generic_operator {
 public:
  comparator(linker& state, const call_shape& call, arithmetic::comparison which)
      : generic_operator(state, call), which_(which) {}

  bool of_sequences(const sequence& left, const sequence& right) const {
    if (left.size() == 1 && right.size() == 1) return of_items(left[0], right[0]);
    return by_builtin(left, right);
  }

  bool of_some_pair(const sequence& left, const sequence& right) const {
    if (which_ == arithmetic::comparison::equal && std::min(left.size(), right.size()) > 8) {
      if (const std::optional<bool> answer = share_a_value(left, right)) return *answer;
    }
    for (const item& first : left) {
      for (const item& second : right) {
        if (of_any_items(first, second)) return true;
      }
    }
    return false;
  }

 private:
  // Nothing where a hash cannot tell, and where some pair would be an error.
  std::optional<bool> share_a_value(const sequence& left, const sequence& right) const {
    if (const auto answer = intersect<std::string_view>(left, right, text_key)) return answer;
    // Two untyped values compare as texts, even among numbers.
    if (std::any_of(left.begin(), left.end(), is_untyped) &&
        std::any_of(right.begin(), right.end(), is_untyped)) {
      return std::nullopt;
    }
    return intersect<double>(left, right,
                             [&](const item& value) { return number_key(namespaces(), value); });
  }

  // An untyped item takes its type from the other one.
  bool of_any_items(const item& left, const item& right) const {
    if (is_plain_text(left) && is_plain_text(right)) return of_texts(left, right);
    if (left.is(AtomicUntyped) && is_number(right)) return of_items(as_double(left), right);
    if (right.is(AtomicUntyped) && is_number(left)) return of_items(left, as_double(right));
    return of_items(left, right);
  }

  item as_double(const item& value) const {
    return cast::eval_cast(namespaces(), AtomicDouble, value.get_atomic());
  }

  bool of_texts(const item& left, const item& right) const {
    return arithmetic::compare(which_, text_of(left), text_of(right));
  }

  bool of_items(const item& left, const item& right) const {
    if (is_double_or_int(left) && is_double_or_int(right)) {
      return arithmetic::compare(which_, double_of(left), double_of(right));
    }
    if (left.is(AtomicString) && right.is(AtomicString)) return of_texts(left, right);
    if (const auto a = small_whole_number(left), b = small_whole_number(right); a && b) {
      return arithmetic::compare(which_, *a, *b);
    }
    return by_builtin(left, right);
  }

  bool by_builtin(const sequence& left, const sequence& right) const {
    sequence answer;
    apply(left, right, answer);
    return datamodel::extract_bool_item(answer);
  }

  arithmetic::comparison which_;
};

std::optional<item> compute_directly(arithmetic::operation which, const item& a, const item& b) {
  if (a.is(AtomicInt) && b.is(AtomicInt)) {
    return item::of<AtomicInt>(
        arithmetic::apply(which, a.get_atomic().get<AtomicInt>(), b.get_atomic().get<AtomicInt>()));
  }
  if (!is_double_or_int(a) || !is_double_or_int(b)) return std::nullopt;
  return item::of<AtomicDouble>(arithmetic::apply(which, double_of(a), double_of(b)));
}

// typeswitch (operand) case $u as xs:untyped return `cast` default ... return $otherwise
struct untyped_switch {
  const cexpr_ptr& operand;
  const uqname& untyped;
  const cexpr_ptr& cast;
  const case_clause<cexpr_ptr>& otherwise;
};

std::optional<untyped_switch> as_untyped_switch(const cexpr_ptr& expression) {
  const auto* choice = expression->as<CTypeswitch>();
  if (!choice || choice->cases.size() != 2) return std::nullopt;
  const case_clause<cexpr_ptr>& first = choice->cases[0];
  if (!is_case_for(first, AtomicUntyped) || !first.variable || choice->cases[1].test.type) {
    return std::nullopt;
  }
  return untyped_switch{choice->operand, *first.variable, first.body, choice->cases[1]};
}

// One side of a general comparison: $own, cast after the type of $other if it is untyped. Where
// that suggests no cast, the result is the untyped value under either of its names.
bool is_cast_after(const cexpr_ptr& expression, const uqname& own, const uqname& other) {
  const std::optional<untyped_switch> outer = as_untyped_switch(expression);
  if (!outer || !is_variable(outer->operand, own) || outer->otherwise.variable ||
      !is_variable(outer->otherwise.body, own) || outer->untyped == other) {
    return false;
  }
  const auto* inner = outer->cast->as<CTypeswitch>();
  if (!inner || !is_variable(inner->operand, other) || inner->cases.size() != 4) return false;
  const auto& cases = inner->cases;
  const uqname& untyped = outer->untyped;
  return std::none_of(cases.begin(), cases.end(), [](const auto& each) { return each.variable; }) &&
         is_case_for(cases[0], AtomicUntyped) && is_cast_of(cases[0].body, AtomicString, untyped) &&
         is_case_for(cases[1], AtomicString) && is_cast_of(cases[1].body, AtomicString, untyped) &&
         is_case_for_numbers(cases[2]) && is_cast_of(cases[2].body, AtomicDouble, untyped) &&
         !cases[3].test.type &&
         (is_variable(cases[3].body, untyped) || is_variable(cases[3].body, own));
}

// The condition of an untyped quantifier, without the fn:boolean around it.
const cexpr_ptr& bare_condition(const CSome& some) {
  const cexpr_ptr* inner = operand_of(some.condition, namespaces::fn_uri, "boolean");
  return inner ? *inner : some.condition;
}

}  // namespace

std::optional<operand> fuse_operator(linker& state, const call_shape& call,
                                     const std::vector<operand>& arguments) {
  if (const auto which = find_operator<arithmetic::comparison>(comparison_names, call)) {
    return make_condition([compare = comparator(state, call, *which), left = arguments[0],
                           right = arguments[1]](frame variables) {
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
  if (!shape || !shape->otherwise.variable ||
      !is_variable(shape->otherwise.body, *shape->otherwise.variable)) {
    return std::nullopt;
  }
  for (const atomic_type target : {AtomicDouble, AtomicString, AtomicInteger}) {
    if (!is_cast_of(shape->cast, target, shape->untyped)) continue;
    if (!may_give(state, shape->operand, item_kinds::untyped)) return state.link(shape->operand);
    return make_view(
        [target, source = state.link(shape->operand), &namespaces = state.namespaces()](
            frame variables, sequence& scratch) -> const sequence& {
          const sequence& value = source.view(variables, scratch);
          if (value.size() != 1 || !value[0].is(AtomicUntyped)) return value;
          return scratch = item(cast::eval_cast(namespaces, target, value[0].get_atomic()));
        });
  }
  return std::nullopt;
}

std::optional<general_comparison> as_general_comparison(survey& facts,
                                                        const cexpr_ptr& expression) {
  const auto* outer = expression->as<CSome>();
  const auto* inner = outer && !outer->type ? bare_condition(*outer)->as<CSome>() : nullptr;
  if (!inner || inner->type) return std::nullopt;
  std::optional<call_shape> call = as_call(facts, bare_condition(*inner));
  const auto which =
      call ? find_operator<arithmetic::comparison>(comparison_names, *call) : std::nullopt;
  // The two sides read $a three times between them, which leaves none for B.
  if (!which || !is_cast_after(call->arguments[0], outer->variable, inner->variable) ||
      !is_cast_after(call->arguments[1], inner->variable, outer->variable) ||
      facts.occurrences(outer->variable) != 3 || facts.depends(inner->input, dependence::prints)) {
    return std::nullopt;
  }
  return general_comparison{*which, outer->input, inner->input, std::move(*call)};
}

// B is evaluated once, not for each $a.
std::optional<operand> fuse_general_comparison(linker& state, const cexpr_ptr& expression) {
  const std::optional<general_comparison> shape = as_general_comparison(state.facts(), expression);
  if (!shape) return std::nullopt;
  return make_condition([compare = comparator(state, shape->call, shape->which),
                         left = state.link(shape->left),
                         right = state.link(shape->right)](frame variables) {
    const evaluated firsts(left, variables);
    if (firsts->empty()) return false;
    return compare.of_some_pair(*firsts, *evaluated(right, variables));
  });
}

}  // namespace korvu::fused
