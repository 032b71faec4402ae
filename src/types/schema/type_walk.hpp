// What a walk needs in order to follow type references safely: the groups that it is inside, so
// that it notices one that reaches itself, and a budget, since sharing can make it exponential.
#pragma once

#include <unordered_set>
#include <utility>

#include "types/automata/work_budget.hpp"
#include "types/schema/schema.hpp"

namespace korvu {

class type_walk : public work_budget {
 public:
  explicit type_walk(const schema& declarations) : types(declarations) {}

  // Calls `visit` with the group's definition as it was declared.
  template <typename Visit>
  auto enter(rgroup_symbol group, Visit&& visit) {
    const inside scope(*this, group);
    return visit(types.get_group(group));
  }
  // Calls `visit` with the definition that the reference's chain ends in.
  template <typename Visit>
  auto follow(const TypeRefModel& reference, Visit&& visit) {
    const model_ptr& definition = types.dereference_group(reference.name);
    const inside scope(*this, reference.name.resolved());
    return visit(definition);
  }

  const schema& types;

 private:
  class inside {
   public:
    inside(type_walk& walk, rgroup_symbol group) : walk_(walk), group_(group) {
      walk.spend(transition_cost);
      if (!walk.entered_.insert(group).second) throw cyclic_group(group);
    }
    inside(const inside&) = delete;
    inside& operator=(const inside&) = delete;
    ~inside() { walk_.entered_.erase(group_); }

   private:
    type_walk& walk_;
    rgroup_symbol group_;
  };

  std::unordered_set<rgroup_symbol> entered_;
};

}  // namespace korvu
