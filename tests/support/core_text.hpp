// From query text to core trees and back to one line of text.
#pragma once

#include <algorithm>
#include <memory>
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
  std::string text = channel->take_text();
  std::replace(text.begin(), text.end(), '\n', ' ');
  const auto both_blank = [](char a, char b) { return a == ' ' && b == ' '; };
  text.erase(std::unique(text.begin(), text.end(), both_blank), text.end());
  return text;
}

inline std::string one_line(const cexpr_ptr& expression) {
  return one_line(with(print::print_cexpr, expression));
}

// The text that `produce` returns, in which the variables that it draws are $1, $2, and so on.
template <typename Produce>
std::string counting_from_one(Produce produce) {
  const int drawn = std::stoi(maputil::gen_new_var().local.substr(1));
  constexpr std::string_view fresh = "kvu:v";
  std::string text = produce();
  for (std::size_t at; (at = text.find(fresh)) != std::string::npos;) {
    std::size_t digits = 0;
    const int number = std::stoi(text.substr(at + fresh.size()), &digits);
    text.replace(at, fresh.size() + digits, std::to_string(number - drawn));
  }
  return text;
}

}  // namespace korvu::test
