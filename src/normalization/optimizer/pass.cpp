#include "normalization/optimizer/pass.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "foundations/stack_guard.hpp"
#include "foundations/syntax/traversal.hpp"
#include "normalization/optimizer/document_order.hpp"

namespace korvu::optim {
namespace {

// Lets whose values all have effects fold up one per pass. Every intermediate tree is valid, so
// giving up on thousands of them costs nothing but a few lets.
constexpr int max_passes = 24;

// The entry holds the node, so that its address cannot come to mean another one.
using let_set = std::unordered_map<const cexpr*, cexpr_ptr>;

// What the surroundings of a node allow.
struct setting {
  bool ignores_order = false;   // the value does nothing but flow into a kvu:distinct-docorder
  bool is_frozen = false;       // in the argument of error(), which keeps its form
  bool is_in_document = false;  // in the content of a document constructor

  bool operator==(const setting&) const = default;
};

// What the visits of a node's children have found.
struct findings {
  std::size_t first_facts;  // where theirs start on the stack of facts
  cexpr_ptr first_child = {};
  setting first_setting = {};  // of the first child
  effect type_test = effect::none;
  usage variable = {};
  usage position = {};
};

bool is_inlinable(const CLet& let) { return !let.type && let.variable != kvu_dot(); }

[[gnu::noinline]] cexpr_ptr without_position(const cexpr& node, CFor loop) {
  loop.position.reset();
  return rebuild(node, std::move(loop));
}

facts with_effects(facts own, effect type_test, std::span<const facts> children) {
  own.acts = std::max(own.acts, type_test);
  for (const facts& child : children) {
    own.acts = std::max(own.acts, child.acts);
    own.calls_function = own.calls_function || child.calls_function;
  }
  return own;
}

class pass {
 public:
  pass(const pass_context& context, const let_set& offered)
      : context_(context), offered_(offered), scopes_(context.prolog, context.unbound) {}

  known_expr run(const cexpr_ptr& expression, std::span<const uqname> parameters) {
    for (const uqname& name : parameters) scopes_.open(name, unknown_variable);
    cexpr_ptr result = visit(expression, {});
    return {std::move(result), facts_.back()};
  }

  let_set& used_once() { return used_once_; }
  // Whether another pass may find more to do. A pass applies the rules to each node as its
  // children leave it, so a node that only took the value of a let, or lost a let, has met the
  // rules already. What needs another pass is a node that a rule made, which no rule has seen, and
  // a value that moved to surroundings other than those it was visited in. A let whose value was
  // held back is offered again when what lies between changed, since its node is then new. A
  // rewrite in the content of a document constructor does not ask for another pass by itself.
  bool may_change_again() const { return may_change_again_; }

 private:
  // Leaves the facts of the result on the stack.
  cexpr_ptr visit(const cexpr_ptr& node, setting around) {
    check_stack();
    if (const uqname* variable = variable_read_by(*node)) return visit_use(node, *variable, around);
    findings found{facts_.size()};
    const cexpr_ptr rebuilt =
        map_children(node, [&](const cexpr_ptr& child, const child_scope& scope) {
          return visit_child(*node, around, found, child, scope);
        });
    return finish(rebuilt, around, found);
  }

  [[gnu::noinline]] cexpr_ptr visit_use(const cexpr_ptr& node, const uqname& variable,
                                        setting around) {
    if (const auto* step = node->as<CStep>()) {
      facts_.push_back(facts_of_step(*step, scopes_.read(variable)));
      scopes_.record(facts_.back());
      return node;
    }
    std::optional<known_expr> value = scopes_.take_offer(variable);
    if (!value) {
      facts_.push_back(scopes_.read(variable));
      return node;
    }
    facts_.push_back(value->known);
    const auto visited = offered_settings_.find(value->node.get());
    if (!around.is_in_document &&
        (visited == offered_settings_.end() || visited->second != around)) {
      may_change_again_ = true;
    }
    return value->node;
  }

  cexpr_ptr visit_child(const cexpr& parent, setting around, findings& found,
                        const cexpr_ptr& child, const child_scope& scope) {
    const bool is_first = !found.first_child;
    const bool is_conditional = !is_first && (parent.is<CIf>() || parent.is<CTypeswitch>());
    around.ignores_order = child_ignores_order(parent, is_first, around.ignores_order);
    around.is_frozen = around.is_frozen || parent.is<CError>();
    around.is_in_document = around.is_in_document || parent.is<CDocument>();

    scopes_.enter(scope.repeats, is_conditional);
    if (scope.variable) open_variables(parent, found, scope);
    cexpr_ptr result = visit(child, around);
    if (scope.position) found.position = scopes_.close();
    if (scope.variable) found.variable = scopes_.close();
    scopes_.leave(scope.repeats, is_conditional);

    if (is_first) {
      found.first_child = result;
      found.first_setting = around;
      found.type_test = effect_of_type_test(parent, facts_.back());
      scopes_.record({found.type_test});
    }
    return result;
  }

  // Every binder takes its value from its first child.
  [[gnu::noinline]] void open_variables(const cexpr& binder, const findings& found,
                                        const child_scope& scope) {
    const facts source = facts_[found.first_facts];
    if (scope.repeats) {
      // A tuple is one item, but its fields are not.
      const bool is_tuple = binder.is<CSort>() || binder.is<CForTuple>();
      scopes_.open(*scope.variable, is_tuple ? as_variable(source) : as_loop_variable(source));
    } else if (offered_.contains(&binder)) {
      // A value that two lets share was visited in two places; a use compares with the last.
      const auto [visited, is_new] =
          offered_settings_.try_emplace(found.first_child.get(), found.first_setting);
      if (!is_new && visited->second != found.first_setting) {
        visited->second = found.first_setting;
        may_change_again_ = true;
      }
      scopes_.open(*scope.variable, as_variable(source), known_expr{found.first_child, source});
    } else {
      scopes_.open(*scope.variable, as_variable(source));
    }
    if (scope.position) scopes_.open(*scope.position, {});
  }

  // Rewrites a node whose children are done, and puts its facts in the place of theirs.
  [[gnu::noinline]] cexpr_ptr finish(const cexpr_ptr& node, setting around, const findings& found) {
    const std::span<facts> children = std::span(facts_).subspan(found.first_facts);
    const facts own = own_facts(*node, children, context_.typing, context_.prolog);
    scopes_.record(own);

    const auto* let = around.is_frozen ? nullptr : node->as<CLet>();
    const bool gives_way = let && let_value_optim(node, found.variable, children[0]);
    const facts known = with_effects(own, found.type_test, children.subspan(gives_way ? 1 : 0));
    cexpr_ptr result = gives_way ? let->body : node;
    if (!gives_way && !around.is_frozen) result = rewrite(node, around, found, known);
    if (!gives_way && result != node && !around.is_in_document) may_change_again_ = true;

    facts_.resize(found.first_facts);
    facts_.push_back(known);
    return result;
  }

  // What has been found holds for this node alone, so its replacement waits for the next pass.
  cexpr_ptr rewrite(const cexpr_ptr& node, setting around, const findings& found,
                    const facts& known) const {
    cexpr_ptr result = for_position_optim(node, found.position);
    if (around.ignores_order) {
      result = sbdo_optim(result, std::span(facts_).subspan(found.first_facts));
    }
    if (result != node) return result;

    const rule_context context{context_.typing, known.acts != effect::lasting,
                               found.type_test == effect::none};
    for (const optim_rule rule : context_.rules) {
      if (cexpr_ptr replacement = rule(context, *node)) return replacement;
    }
    return node;
  }

  static cexpr_ptr for_position_optim(const cexpr_ptr& node, const usage& position) {
    const auto* loop = node->as<CFor>();
    return loop && loop->position && position.is_unused() ? without_position(*node, *loop) : node;
  }

  // Whether the let gives way to its body.
  bool let_value_optim(const cexpr_ptr& node, const usage& variable, const facts& value) {
    const CLet& let = *node->as<CLet>();
    if (variable.is_inlined) return true;
    if (!let.type && variable.is_unused() && value.acts != effect::lasting) {
      scopes_.forget(let.value);
      return true;
    }
    if (variable.is_used_once() && is_inlinable(let)) used_once_.emplace(node.get(), node);
    return false;
  }

  const pass_context& context_;
  const let_set& offered_;
  let_set used_once_;
  // Where each value on offer was visited; its node is held by the let that offers it.
  std::unordered_map<const cexpr*, setting> offered_settings_;
  bool may_change_again_ = false;
  scopes scopes_;
  std::vector<facts> facts_;
};

}  // namespace

known_expr fix_point_tree_apply(const pass_context& context, const cexpr_ptr& expression,
                                std::span<const uqname> parameters) {
  known_expr current{expression, {}};
  let_set offered;
  for (int passes = 0; passes < max_passes; ++passes) {
    pass next(context, offered);
    current = next.run(current.node, parameters);
    const bool offers_more = std::ranges::any_of(
        next.used_once(), [&](const auto& let) { return !offered.contains(let.first); });
    if (!next.may_change_again() && !offers_more) break;
    offered = std::move(next.used_once());
  }
  return current;
}

}  // namespace korvu::optim
