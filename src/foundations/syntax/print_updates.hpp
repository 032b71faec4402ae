// The printed forms of the updates that the surface and the core language share.
#pragma once

#include <string_view>
#include <vector>

#include "foundations/formatter.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/syntax/update.hpp"

namespace korvu::print {

// A plain function pointer from which Expr is deduced too, so a lambda has to be converted to a
// pointer before it is passed.
template <typename Expr>
using expression_printer = void (*)(formatter&, const Expr&);

// The enumerator's value is the index, so the spellings must stay in the order of insert_location,
// and a new enumerator needs an entry here.
constexpr std::string_view string_of_insert_location(insert_location location) {
  constexpr std::string_view spellings[] = {"as last into", "as first into", "into", "after",
                                            "before"};
  return spellings[static_cast<std::size_t>(location)];
}

template <typename Expr>
void print_simple_update(formatter& out, const basic_simple_update<Expr>& statement,
                         expression_printer<Expr> print_operand) {
  match(
      statement.desc, [&](const NoUpdate&) { out.text("()"); },
      [&](const Insert<Expr>& insertion) {
        // Content and target sit in boxes of their own, so a long content can break over lines
        // while "into" and its target stay on one.
        out.print(
            "@[@[<hv 2>insert@ %a@]@ @[<hv 2>%s %a@]@]", with(print_operand, insertion.content),
            string_of_insert_location(insertion.location), with(print_operand, insertion.target));
      },
      [&](const Delete<Expr>& deletion) {
        out.print("@[<hv 2>delete@ %a@]", with(print_operand, deletion.target));
      });
}

template <typename Expr>
void print_simple_updates(formatter& out, const std::vector<basic_simple_update<Expr>>& statements,
                          expression_printer<Expr> print_operand) {
  // Separates the statements by break hints without opening a box, so the caller's box decides
  // where lines end. An empty list prints nothing.
  for (const auto& statement : statements) {
    if (&statement != &statements.front()) out.hint(1);
    print_simple_update(out, statement, print_operand);
  }
}

template <typename Expr>
void print_if_update(formatter& out, const IfUpdate<Expr>& choice,
                     expression_printer<Expr> print_operand) {
  // Both branches are written in every case; one that holds NoUpdate comes out as "()", which
  // keeps the else part present. The condition and the operands inside the branches go through the
  // same print_operand.
  out.print("@[<hv 0>if (%a)@;<1 0>@[<hv 2>then@;<1 0>%a@]@;<1 0>@[<hv 2>else@;<1 0>%a@]@]",
            with(print_operand, choice.condition),
            with(print_simple_update<Expr>, choice.then_branch, print_operand),
            with(print_simple_update<Expr>, choice.else_branch, print_operand));
}

}  // namespace korvu::print
