/*
 * Describes each printable form of a statement as a switch, an output and a header, and prints it
 * on demand. The tables hold pointers to members of the settings and no values, so print sees the
 * settings as they are at the time of the call.
 */
#include "toplevel/sections.hpp"

#include <string>

namespace korvu::toputils {
namespace {

using setting = conf::global_settings;

constexpr section retitled(section original, std::string_view header) {
  return {original.is_wanted, original.output, header};
}

}  // namespace

constexpr statement_sections expression_sections = {
    {&setting::print_expr_on, &setting::expr_formatter, "XQuery Expression:"},
    {&setting::print_normalized_expr_on, &setting::normalized_expr_formatter,
     "Normalized Expression (XQuery Core):"},
    {&setting::print_type_on, &setting::type_formatter, "Static Type Analysis:"},
    {&setting::print_typed_expr_on, &setting::typed_expr_formatter,
     "Typed Normalized Expression (XQuery Core):"},
    {&setting::print_optimized_expr_on, &setting::optimized_expr_formatter,
     "Optimized Normalized Expression (XQuery Core):"},
    {&setting::print_xml_on, &setting::xml_formatter, "Dynamic Evaluation:"},
};

// Only headers differ from the expression table. One switch and one output thus serve both kinds
// of statement: -print-normalized-expr also governs normalised updates.
constexpr statement_sections update_sections = {
    retitled(expression_sections.surface, "Update Expression:"),
    retitled(expression_sections.normalized, "Normalized Update (Core):"),
    expression_sections.type,
    expression_sections.typed,
    retitled(expression_sections.optimized, "Optimized Normalized Update (Core):"),
    retitled(expression_sections.result, "Update Evaluation Done"),
};

void section::print(formatter::printer content) const {
  const setting& now = conf::settings();
  if (!(now.*is_wanted)) return;
  // The output must be set whenever its section is wanted, since it is dereferenced without a
  // test.
  formatter& out = *(now.*output);
  if (now.verbose_on) out.print("%s\n%s\n\n", header, std::string(header.size(), '-'));
  // Sends the header out before the content runs. Content may do real work, such as serialising a
  // result, and if it throws, the header has already been flushed and no separator follows.
  out.flush();
  content(out);
  if (now.verbose_on) out.text(section_separator);
  out.flush();
}

}  // namespace korvu::toputils
