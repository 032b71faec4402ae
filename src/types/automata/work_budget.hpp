// A limit on the work of one operation on types.
//
// A few lines of declarations can stand for a type of exponential size, so every walk that expands
// one counts its steps. Running out is a failure of the surroundings, like running out of stack:
// it is never turned into an answer.
#pragma once

#include <cstddef>

#include "foundations/error.hpp"
#include "foundations/stack_guard.hpp"

namespace korvu {

class work_budget {
 public:
  // What is kept in memory costs more than what is only looked at.
  static constexpr std::size_t node_cost = 16;
  static constexpr std::size_t transition_cost = 4;

  // Checks the stack too, so a recursive function starts with this alone.
  void spend(std::size_t steps = 1) {
    check_stack();
    if (steps > left_) throw error::system("Type too large");
    left_ -= steps;
    spent_by_all_ += steps;
  }

  // For a task made of many operations, each of which may stay within its own budget.
  class task {
   public:
    void check() const {
      if (spent_by_all_ - start_ > 4 * allowance) throw error::system("Type too large");
    }

   private:
    std::size_t start_ = spent_by_all_;
  };

 private:
  static constexpr std::size_t allowance = 32'000'000;
  static inline std::size_t spent_by_all_ = 0;

  std::size_t left_ = allowance;
};

}  // namespace korvu
