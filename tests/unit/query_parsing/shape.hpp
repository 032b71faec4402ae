// The structure of a surface tree as nested lists, written without the printers under test.
#pragma once

#include <string>

#include "foundations/syntax/update.hpp"

namespace korvu::test {

enum class showing {
  exact,
  // Without what cannot change a result: lone parentheses and boundary white space.
  meaning,
};

std::string shape_of(const expr_ptr& expression, showing shown = showing::exact);
std::string shape_of(const update_ptr& statement, showing shown = showing::exact);
std::string shape_of(const datatype& type);

}  // namespace korvu::test
