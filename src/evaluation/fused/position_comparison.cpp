/*
 * Peels lets, atomisation and casts off a predicate's expression until a comparison with the
 * position on one side is left. The result holds the operator, turned so that the position stands
 * on the left, and the other side as the bound. What counts as the bare position is a callback, so
 * one finder serves both spellings and the names that lets give them. A bound that could differ
 * between items is refused last.
 */
#include "evaluation/fused/position_comparison.hpp"

#include "evaluation/fused/comparison_shape.hpp"
#include "evaluation/fused/filter_shape.hpp"

namespace korvu::fused {
namespace {

using arithmetic::comparison;

// Swapping the operands turns an order round but leaves equality and inequality as they are: 3 >=
// position() becomes position() <= 3.
comparison mirrored(comparison which) {
  switch (which) {
    case comparison::lt: return comparison::gt;
    case comparison::gt: return comparison::lt;
    case comparison::le: return comparison::ge;
    case comparison::ge: return comparison::le;
    default: return which;
  }
}

// Comparisons with one spelling of the position.
class comparison_finder {
 public:
  comparison_finder(survey& facts, function_ref<bool(const cexpr_ptr&)> is_bare_position)
      : facts_(facts), is_bare_position_(is_bare_position) {}

  std::optional<position_comparison> find(const cexpr_ptr& test) const {
    if (std::optional<position_comparison> found = as_named_position(test)) return found;
    const std::optional<comparison_form> compared = as_comparison(facts_, test);
    if (!compared) return std::nullopt;
    const bool converts_untyped = compared->rules.converts_untyped;
    if (is_position(compared->left.operand)) {
      return position_comparison{compared->rules.which, compared->right.operand, converts_untyped};
    }
    if (is_position(compared->right.operand)) {
      return position_comparison{mirrored(compared->rules.which), compared->left.operand,
                                 converts_untyped};
    }
    return std::nullopt;
  }

 private:
  // The position, atomised, or cast as a value comparison casts an untyped operand. A position is
  // never untyped, so none of these changes it.
  bool is_position(const cexpr_ptr& expression) const {
    if (is_bare_position_(expression)) return true;
    if (const cexpr_ptr* atomised = operand_of(expression, namespaces::fn_uri, "data")) {
      return is_position(*atomised);
    }
    // The switch must hand back its own variable in the other branch, or a number would not come
    // through it unchanged.
    const std::optional<untyped_switch> cast = as_untyped_switch(expression);
    return cast && cast->otherwise.variable &&
           is_variable(cast->otherwise.body, *cast->otherwise.variable) &&
           is_position(cast->operand);
  }

  // let $p := position return test: where the position is computed, the optimiser binds it once.
  std::optional<position_comparison> as_named_position(const cexpr_ptr& test) const {
    const auto* named = test->as<CLet>();
    // The name must occur just once: the inner search has to use that occurrence as the position,
    // so the bound cannot mention a name that means nothing outside the let.
    if (!named || named->type || facts_.occurrences(named->variable) != 1 ||
        !is_position(named->value)) {
      return std::nullopt;
    }
    const auto is_name = [&](const cexpr_ptr& read) { return is_variable(read, named->variable); };
    // Lets may nest, as the inner finder looks for them again with the new name as the position.
    return comparison_finder(facts_, is_name).find(named->body);
  }

  survey& facts_;
  // Refers to the caller's callable, which must outlive the finder.
  function_ref<bool(const cexpr_ptr&)> is_bare_position_;
};

}  // namespace

std::optional<position_comparison> as_position_comparison(survey& facts, const cexpr_ptr& test,
                                                          const std::optional<uqname>& index) {
  const auto is_bare_position = [&](const cexpr_ptr& expression) {
    return index ? is_position_from_end(expression, *index)
                 : is_variable(expression, kvu_position());
  };
  std::optional<position_comparison> found = comparison_finder(facts, is_bare_position).find(test);
  // One bound stands for all items, so it may not read the item, its position or the sequence; one
  // that prints would show how often it is evaluated.
  constexpr std::uint8_t varies =
      dependence::on_dot | dependence::on_position | dependence::on_sequence | dependence::prints;
  if (!found || facts.depends(found->bound, varies)) return std::nullopt;
  return found;
}

}  // namespace korvu::fused
