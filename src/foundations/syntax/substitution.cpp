/*
 * Finds the free variables of core expressions and replaces them, all through one recursive walk,
 * map_free_uses. The walk keeps an enclosing_scopes up to date and calls a handler at each use
 * that no binder on the path hides. Queries run it with a handler that returns the use unchanged.
 * Substitution runs it twice: first to plan which replacements would be captured, then to put in
 * the others, after which the captured ones are bound by a let around the result.
 */
#include "foundations/syntax/substitution.hpp"

#include <algorithm>
#include <unordered_map>

#include "foundations/stack_guard.hpp"
#include "foundations/syntax/traversal.hpp"

namespace korvu {
namespace {

// The variables that are bound between the root of a walk and the node that it has reached.
class enclosing_scopes {
 public:
  // Each enter needs a matching leave with the same scope, or the counts stay wrong for the
  // siblings visited later.
  void enter(const child_scope& scope) { adjust(scope, 1); }
  void leave(const child_scope& scope) { adjust(scope, -1); }

  bool binds(const uqname& name) const {
    auto found = binders_.find(name);
    // Names that have been left stay in the map with a count of 0, so finding an entry is not
    // enough.
    return found != binders_.end() && found->second > 0;
  }
  bool binds_any(const variable_set& names) const {
    return std::any_of(names.begin(), names.end(), [&](const uqname& name) { return binds(name); });
  }

 private:
  void adjust(const child_scope& scope, int step) {
    if (scope.variable) binders_[*scope.variable] += step;
    if (scope.position) binders_[*scope.position] += step;
  }

  // Counts rather than a set, because binders of the same name can nest: inside two lets of $x the
  // count is 2, and leaving the inner one gives 1, so $x is still bound.
  std::unordered_map<uqname, int> binders_;
};

// Gives what takes the place of a node that reads a free variable.
using use_handler = function_ref<cexpr_ptr(const cexpr_ptr& use, const uqname& variable)>;

cexpr_ptr map_free_uses(const cexpr_ptr& node, enclosing_scopes& scopes, use_handler handle) {
  check_stack();
  // A node that reads a variable has no children, so returning here skips nothing. The handler's
  // result is not walked either, so a replacement that reads its own variable is not expanded
  // again.
  if (const uqname* variable = variable_read_by(*node)) {
    return scopes.binds(*variable) ? node : handle(node, *variable);
  }
  return map_children(node, [&](const cexpr_ptr& child, const child_scope& scope) {
    scopes.enter(scope);
    cexpr_ptr result = map_free_uses(child, scopes, handle);
    scopes.leave(scope);
    return result;
  });
}

void for_each_scoped_use(const cexpr_ptr& expression,
                         function_ref<void(const uqname&, const enclosing_scopes&)> visit) {
  enclosing_scopes scopes;
  // The handler sees `scopes` as it stands at the use, since the walk changes the same object.
  // Returning the use makes the walk rebuild nothing, and its result is dropped.
  map_free_uses(expression, scopes, [&](const cexpr_ptr& use, const uqname& variable) {
    visit(variable, scopes);
    return use;
  });
}

cexpr_ptr bind_around(const uqname& variable, const cexpr_ptr& value, const cexpr_ptr& body) {
  return rebuild(*body, CLet{std::nullopt, variable, value, body});
}

// One captured use sets is_captured for the whole expression, and then no use of that variable is
// replaced in place.
struct planned_replacement {
  cexpr_ptr value;
  variable_set reads;
  bool is_captured = false;
};
using substitution_plan = std::unordered_map<uqname, planned_replacement>;

substitution_plan plan_substitution(std::span<const variable_replacement> replacements,
                                    const cexpr_ptr& expression) {
  substitution_plan plan;
  for (const auto& [variable, replacement] : replacements) {
    // If a variable is listed twice, emplace keeps the first entry.
    plan.emplace(variable, planned_replacement{replacement, free_variables(replacement)});
  }
  for_each_scoped_use(expression, [&](const uqname& variable, const enclosing_scopes& scopes) {
    auto found = plan.find(variable);
    // Replacing $x by $y in "let $y := 1 return $x" meets the use of $x while $y is bound, and
    // `reads` holds $y, so the entry is captured. The result becomes "let $x := $y return let $y
    // := 1 return $x".
    if (found != plan.end() && scopes.binds_any(found->second.reads)) {
      found->second.is_captured = true;
    }
  });
  return plan;
}

}  // namespace

void for_each_free_use(const cexpr_ptr& expression, function_ref<void(const uqname&)> visit) {
  for_each_scoped_use(expression,
                      [&](const uqname& name, const enclosing_scopes&) { visit(name); });
}

variable_set free_variables(const cexpr_ptr& expression) {
  variable_set names;
  for_each_free_use(expression, [&](const uqname& name) { names.insert(name); });
  return names;
}

variable_set free_variables(const CDefinedFunction& function) {
  variable_set names = free_variables(function.body);
  // Erasing afterwards is enough, because names bound inside the body are already left out where
  // they are hidden.
  for (const uqname& parameter : function.parameters) names.erase(parameter);
  return names;
}

std::size_t used_count(const uqname& variable, const cexpr_ptr& expression) {
  std::size_t count = 0;
  for_each_free_use(expression, [&](const uqname& name) { count += name == variable; });
  return count;
}

bool would_capture(const cexpr_ptr& replacement, const uqname& variable,
                   const cexpr_ptr& expression) {
  const variable_replacement entry{variable, replacement};
  // The plan holds the entry even if the variable has no free use, so at() finds it and the answer
  // is then false.
  return plan_substitution({&entry, 1}, expression).at(variable).is_captured;
}

cexpr_ptr substitute_var(const cexpr_ptr& replacement, const uqname& variable,
                         const cexpr_ptr& expression) {
  const variable_replacement entry{variable, replacement};
  return substitute_vars({&entry, 1}, expression);
}

cexpr_ptr substitute_vars(std::span<const variable_replacement> replacements,
                          const cexpr_ptr& expression) {
  const substitution_plan plan = plan_substitution(replacements, expression);
  enclosing_scopes scopes;
  cexpr_ptr result =
      map_free_uses(expression, scopes, [&](const cexpr_ptr& use, const uqname& name) {
        auto found = plan.find(name);
        if (found == plan.end() || found->second.is_captured) return use;
        const cexpr_ptr& value = found->second.value;
        // A step finds its context by name and has no child to replace, so the value is bound
        // around it.
        return use->is<CStep>() ? bind_around(name, value, use) : value;
      });
  // Each let goes around those before it, so an earlier replacement lies in the scope of a later
  // variable. This is why no replacement may read another entry's variable.
  for (const auto& [variable, replacement] : replacements) {
    if (plan.at(variable).is_captured) result = bind_around(variable, replacement, result);
  }
  return result;
}

}  // namespace korvu
