// From query text to core trees and back to one line of text.
#pragma once

#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include "evaluation/pervasive.hpp"
#include "foundations/syntax/print_core.hpp"
#include "foundations/syntax/print_leaves.hpp"
#include "normalization/mapping/fresh_variables.hpp"
#include "normalization/mapping/mapping.hpp"
#include "parsing/query/parseutil.hpp"

namespace korvu::test {

inline const context_prolog& prelude() {
  static const context_prolog prolog =
      mapping::map_prolog(parseutil::parseStringFXQuery(pervasive::builtin_text()));
  return prolog;
}

inline context_prolog normalized(std::string_view query) {
  return mapping::mapFXQueryWithEnv(parseutil::parseStringFXQuery(query), prelude().namespaces,
                                    prelude().typing);
}

inline cexpr_ptr core_of(std::string_view query) {
  return get_cexpression_from_cstatement(normalized(query).module.statements.at(0));
}

// With prefixed names, and each run of white space as one blank.
inline std::string one_line(formatter::printer print) {
  const auto channel = std::make_shared<output_channel>();
  formatter out(channel);
  out.set_margin(100000);
  out.set_max_indent(90000);
  print::print_prefix_flag() = true;
  out.open(box_kind::h);
  print(out);
  out.flush();
  static const std::regex blanks("\\s+");
  return std::regex_replace(channel->take_text(), blanks, " ");
}

inline std::string one_line(const cexpr_ptr& expression) {
  return one_line(with(print::print_cexpr, expression));
}

// The text that `produce` returns, in which the variables that it draws are $1, $2, and so on.
template <typename Produce>
std::string counting_from_one(Produce produce) {
  const int drawn = std::stoi(maputil::gen_new_var().local.substr(1));
  std::string rest = produce();
  std::string text;
  static const std::regex fresh("kvu:v([0-9]+)");
  for (std::smatch found; std::regex_search(rest, found, fresh); rest = found.suffix()) {
    text += found.prefix().str() + std::to_string(std::stoi(found[1]) - drawn);
  }
  return text + rest;
}

}  // namespace korvu::test
