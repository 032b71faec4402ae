#include "foundations/syntax/grouping.hpp"

#include "foundations/overloaded.hpp"

namespace korvu::print {
namespace {

struct binding_strength {
  print_level level;
  grip left = grip::closed;
  grip right = grip::closed;
};

constexpr binding_strength infix(print_level level, grip both) { return {level, both, both}; }

// The last operand of these reaches as far as the tighter operators go.
constexpr binding_strength open_ended(print_level level) {
  return {level, grip::closed, grip::keyword};
}

binding_strength strength_of(bop op) {
  using enum bop;
  switch (op) {
    case or_: return infix(print_level::or_, grip::or_);
    case and_: return infix(print_level::and_, grip::and_);
    case precedes:
    case follows: return infix(print_level::comparison, grip::node_order);
    case eq:
    case ne:
    case equal:
    case not_equal:
    case is:
    case isnot: return infix(print_level::comparison, grip::equality);
    case plus:
    case minus: return infix(print_level::additive, grip::additive);
    case times:
    case div:
    case idiv:
    case mod: return infix(print_level::multiplicative, grip::multiplicative);
    case union_: return infix(print_level::union_, grip::union_);
    case bar: return {print_level::union_, grip::keyword, grip::union_};
    case intersect:
    case except: return infix(print_level::intersection, grip::intersection);
    default: return infix(print_level::comparison, grip::inequality);
  }
}

// Only a relative path can continue another.
binding_strength strength_of_path(const expr_ptr& left) {
  return {ungrouped(*left).is<Slash>() ? print_level::conversion : print_level::relative_path};
}

binding_strength strength_of(const expr& expression) {
  using enum print_level;
  using strength = binding_strength;
  // clang-format off
  return match(
      expression.desc,
      [](const Parenthesized& list) { return strength{list.items.empty() ? primary : comma_list}; },
      [](const Sort&) { return strength{sort, grip::sort}; },
      [](const Unordered&) { return open_ended(unordered); },
      [](const Flwr&) { return open_ended(flwr); },
      [](const Some&) { return open_ended(quantifier); },
      [](const Every&) { return open_ended(quantifier); },
      [](const Typeswitch&) { return open_ended(typeswitch); },
      [](const If&) { return open_ended(if_); },
      [](const InstanceOf&) { return strength{instance_of, grip::range}; },
      [](const Binary& binary) { return strength_of(binary.op); },
      [](const Range&) { return infix(range, grip::range); },
      [](const Unary&) { return strength{unary, grip::closed, grip::unary}; },
      [](const CastAs&) { return strength{conversion}; },
      [](const TreatAs&) { return strength{conversion}; },
      [](const ValidateAs&) { return strength{conversion}; },
      [](const Slash&) { return strength{conversion}; },
      [](const SlashPath& path) { return strength_of_path(path.left); },
      [](const DoubleSlashPath& path) { return strength_of_path(path.left); },
      [](const Filter&) { return strength{filter}; },
      [](const Step&) { return strength{step}; },
      [](const auto&) { return strength{primary}; });
  // clang-format on
}

// Null for an expression that starts with a token of its own.
const expr* first_operand(const expr& expression) {
  // clang-format off
  return match(
      expression.desc,
      [](const Parenthesized& list) { return list.items.empty() ? nullptr : list.items[0].get(); },
      [](const Sort& sort) { return sort.input.get(); },
      [](const InstanceOf& test) { return test.operand.get(); },
      [](const Binary& binary) { return binary.left.get(); },
      [](const Range& range) { return range.from.get(); },
      [](const SlashPath& path) { return path.left.get(); },
      [](const DoubleSlashPath& path) { return path.left.get(); },
      [](const Filter& filter) { return filter.input.get(); },
      [](const auto&) -> const expr* { return nullptr; });
  // clang-format on
}

bool is_path(const expr& expression) {
  return expression.is<SlashPath>() || expression.is<DoubleSlashPath>();
}

print_level first_operand_level(const expr& expression) {
  if (expression.is<Parenthesized>()) return print_level::sort;
  if (is_path(expression)) return print_level::filter;
  if (const auto* filter = expression.as<Filter>()) {
    // (ancestor::a)[1] is not written as the step's own predicate, so it stays apart from it.
    return filter->input->is<Parenthesized>() ? print_level::primary : print_level::step;
  }
  return strength_of(expression).level;
}

}  // namespace

const expr& ungrouped(const expr& expression) {
  for (const expr* inner = &expression;;) {
    const auto* group = inner->as<Parenthesized>();
    if (!group || group->items.size() != 1) return *inner;
    inner = group->items.front().get();
  }
}

// Every operator groups to the left, so a tie goes to the one that comes first.
bool needs_parentheses(const expr& expression, const place& where) {
  const binding_strength own = strength_of(expression);
  return where.level > own.level || where.left >= own.left || where.right > own.right;
}

place first_operand_place(const expr& expression, const place& where) {
  const grip own = strength_of(expression).left;
  return {first_operand_level(expression), where.left, own == grip::closed ? grip::none : own,
          where.is_begun};
}

place last_operand_place(const expr& expression, const place& where) {
  if (is_path(expression)) return {print_level::relative_path};
  const binding_strength own = strength_of(expression);
  return {own.level, own.right, where.right};
}

const expr* leftmost(const expr& expression, place where) {
  for (const expr* current = &ungrouped(expression); !needs_parentheses(*current, where);) {
    const expr* operand = first_operand(*current);
    if (!operand) return current;
    where = first_operand_place(*current, where);
    current = &ungrouped(*operand);
  }
  return nullptr;
}

}  // namespace korvu::print
