// Update statements. The simple ones have one shape in the surface and the core language.
#pragma once

#include <variant>
#include <vector>

#include "foundations/syntax/expr.hpp"

namespace korvu {

enum class insert_location { AsLastInto, AsFirstInto, Into, After, Before };

// clang-format off
struct NoUpdate {};
template <typename Expr> struct Insert { Expr content; insert_location location; Expr target; };
template <typename Expr> struct Delete { Expr target; };
// clang-format on

template <typename Expr>
struct basic_simple_update {
  std::variant<NoUpdate, Insert<Expr>, Delete<Expr>> desc;
  finfo loc;
};

template <typename Expr>
struct IfUpdate {
  Expr condition;
  basic_simple_update<Expr> then_branch;
  basic_simple_update<Expr> else_branch;
};

using simple_update = basic_simple_update<expr_ptr>;

struct FlwrUpdate {
  flwr_clauses clauses;
  std::vector<simple_update> updates;
};

using update_desc = std::variant<simple_update, FlwrUpdate, IfUpdate<expr_ptr>>;

struct update : tree_node<update_desc> {
  using tree_node::tree_node;
};
using update_ptr = ref<const update>;

}  // namespace korvu
