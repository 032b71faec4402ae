/*
 * Matches expression trees against the forms that fused operations accept, and gives null or none
 * at the first part that differs. The small matchers test one node or a short chain, and
 * as_focus_loop builds on them to see through optional lets, with the survey telling whether a
 * variable is read elsewhere. Returned pointers and references lead into the tree, so it must
 * outlive them.
 */
#include "evaluation/fused/shapes.hpp"

namespace korvu::fused {
namespace {

// Bounds the search at each let of a long FLWR expression.
constexpr std::size_t most_argument_lets = 16;

template <typename Kind>
const Kind* kind_of_one_item(const case_clause<cexpr_ptr>& clause) {
  // A clause without a type, or with one that has an occurrence indicator, gives null, since it
  // may take other than one item.
  const std::optional<datatype>& type = clause.test.type;
  return type && !type->occurs ? std::get_if<Kind>(&type->kind) : nullptr;
}

}  // namespace

bool is_variable(const cexpr_ptr& expression, const uqname& name) {
  const auto* variable = expression->as<CVar>();
  return variable && variable->name == name;
}

const CLet* untyped_let_of(const cexpr_ptr& expression, const uqname& variable) {
  const auto* let = expression->as<CLet>();
  return let && !let->type && let->variable == variable ? let : nullptr;
}

const cexpr_ptr* cast_operand(const cexpr_ptr& expression, atomic_type type) {
  const auto* conversion = expression->as<CCast>();
  const auto* target = conversion ? conversion->type->as<AtomicModel>() : nullptr;
  return target && target->type == type ? &conversion->operand : nullptr;
}

bool is_cast_of(const cexpr_ptr& expression, atomic_type type, const uqname& name) {
  const cexpr_ptr* source = cast_operand(expression, type);
  return source && is_variable(*source, name);
}

bool is_case_for(const case_clause<cexpr_ptr>& clause, atomic_type type) {
  const auto* kind = kind_of_one_item<AtomicTypeRef>(clause);
  return kind && kind->type == type;
}

bool is_case_for_numbers(const case_clause<cexpr_ptr>& clause) {
  return kind_of_one_item<Numeric>(clause) != nullptr;
}

const cexpr_ptr* operand_of(const cexpr_ptr& expression, std::string_view uri,
                            std::string_view local) {
  const cexpr_list* arguments = arguments_of(*expression, uri, local, 1);
  return arguments ? &arguments->front() : nullptr;
}

std::optional<call_shape> as_call(const survey& facts, const cexpr_ptr& expression) {
  std::vector<const CLet*> lets;
  const cexpr* inner = expression.get();
  while (const auto* let = inner->as<CLet>()) {
    // A declared type can reject a value, so folding such a let into the call would lose that
    // check. A seventeenth let also ends the search.
    if (let->type || lets.size() == most_argument_lets) return std::nullopt;
    lets.push_back(let);
    inner = let->body.get();
  }
  const auto* call = inner->as<CCall>();
  if (!call) return std::nullopt;
  call_shape shape{*call, inner->loc, call->arguments};
  if (lets.empty()) return shape;
  if (lets.size() != call->arguments.size()) return std::nullopt;
  for (std::size_t i = 0; i < lets.size(); ++i) {
    const uqname& name = lets[i]->variable;
    // Argument i must be the variable of let i, which keeps the order of evaluation: with $a bound
    // before $b, f($b, $a) is declined. A second reader, such as the value of a later let, would
    // lose its binding.
    if (!is_variable(call->arguments[i], name) || facts.occurrences(name) != 1) return std::nullopt;
    shape.arguments[i] = lets[i]->value;
  }
  return shape;
}

std::optional<focus_loop> as_focus_loop(survey& facts, const cexpr_ptr& expression) {
  const CLet* items = untyped_let_of(expression, kvu_sequence());
  const CLet* last = items ? untyped_let_of(items->body, kvu_last()) : nullptr;
  if (last) {
    const cexpr_ptr* counted = operand_of(last->value, namespaces::fn_uri, "count");
    if (!counted || !is_variable(*counted, kvu_sequence())) return std::nullopt;
  }
  const CLet* innermost = last ? last : items;
  const auto* loop = (innermost ? innermost->body : expression)->as<CFor>();
  if (!loop || loop->type || loop->variable != kvu_dot()) return std::nullopt;
  if (loop->position == kvu_dot() || loop->position == kvu_last()) return std::nullopt;
  // The result carries the input but no binding for the sequence variable, so the loop must run
  // over that variable and the body must not read it.
  if (items && (!is_variable(loop->input, kvu_sequence()) ||
                facts.depends(loop->body, dependence::on_sequence))) {
    return std::nullopt;
  }
  return focus_loop{items ? items->value : loop->input, last != nullptr, loop->position,
                    loop->body};
}

}  // namespace korvu::fused
