#include "evaluation/fused/position_comparison.hpp"

#include "evaluation/fused/comparison_shape.hpp"
#include "evaluation/fused/filter_shape.hpp"

namespace korvu::fused {
namespace {

using arithmetic::comparison;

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
    if (const auto general = as_general_comparison(facts_, test)) {
      return with_sides(general->rules.which, general->left, general->right);
    }
    if (std::optional<position_comparison> found = as_named_position(test)) return found;
    if (std::optional<position_comparison> found = as_some_number(test)) return found;
    return as_single_call(test);
  }

 private:
  // The position, atomised, or cast as a value comparison casts an untyped operand. A position is
  // never untyped, so none of these changes it.
  bool is_position(const cexpr_ptr& expression) const {
    if (is_bare_position_(expression)) return true;
    if (const cexpr_ptr* atomised = operand_of(expression, namespaces::fn_uri, "data")) {
      return is_position(*atomised);
    }
    const std::optional<untyped_switch> cast = as_untyped_switch(expression);
    return cast && cast->otherwise.variable &&
           is_variable(cast->otherwise.body, *cast->otherwise.variable) &&
           is_position(cast->operand);
  }

  // The operator and the two sides, of a general comparison or of a single call.
  std::optional<position_comparison> with_sides(comparison which, const cexpr_ptr& left,
                                                const cexpr_ptr& right) const {
    if (is_position(left)) return position_comparison{which, right};
    if (is_position(right)) return position_comparison{mirrored(which), left};
    return std::nullopt;
  }

  std::optional<position_comparison> as_single_call(const cexpr_ptr& test) const {
    const auto call = as_call(facts_, test);
    const std::optional<pair_rules> rules = call ? comparison_rules_of(*call) : std::nullopt;
    if (!rules) return std::nullopt;
    return with_sides(rules->which, call->arguments[0], call->arguments[1]);
  }

  // let $p := position return test: where the position is computed, the optimiser binds it once.
  std::optional<position_comparison> as_named_position(const cexpr_ptr& test) const {
    const auto* named = test->as<CLet>();
    if (!named || named->type || facts_.occurrences(named->variable) != 1 ||
        !is_position(named->value)) {
      return std::nullopt;
    }
    const auto is_name = [&](const cexpr_ptr& read) { return is_variable(read, named->variable); };
    return comparison_finder(facts_, is_name).find(named->body);
  }

  // some $v in B satisfies op(position, $v): a general comparison whose other side is the
  // position alone, as the optimiser leaves it once it knows that neither side is untyped.
  std::optional<position_comparison> as_some_number(const cexpr_ptr& test) const {
    const auto* some = test->as<CSome>();
    if (!some || some->type || facts_.occurrences(some->variable) != 1) return std::nullopt;
    const cexpr_ptr* truth = operand_of(some->condition, namespaces::fn_uri, "boolean");
    std::optional<position_comparison> found = as_single_call(truth ? *truth : some->condition);
    if (!found || !is_variable(found->bound, some->variable)) return std::nullopt;
    found->bound = some->input;
    return found;
  }

  survey& facts_;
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
  constexpr std::uint8_t varies =
      dependence::on_dot | dependence::on_position | dependence::on_sequence | dependence::prints;
  if (!found || facts.depends(found->bound, varies)) return std::nullopt;
  return found;
}

}  // namespace korvu::fused
