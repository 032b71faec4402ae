/*
 * Keeps the process-wide settings in function-local statics, made on first use, and checks the
 * switches for contradictions. check_config sees the settings as they stand when it is called, so
 * it belongs after the last switch is written.
 */
#include "foundations/conf.hpp"

#include <cstdlib>

#include "foundations/error.hpp"

namespace korvu::conf {

const std::string& library_directory() {
  // The environment is read once, at the first call; later changes to KORVULIB go unnoticed. A
  // variable that is set but empty gives an empty path, not the default.
  static const std::string directory = [] {
    const char* value = std::getenv("KORVULIB");
    return value ? value : "c:/Korvu/lib";
  }();
  return directory;
}

global_settings& settings() {
  static global_settings current;
  return current;
}

character_encoding default_encoding() { return settings().current_encoding; }

void check_config() {
  const global_settings& now = settings();
  const struct {
    bool is_broken;
    const char* message;
  } rules[] = {
      {now.static_typing_on && !now.normalization_on, "Static typing requires normalization"},
      {now.optimization_on && !now.normalization_on, "Optimization requires normalization"},
      {now.projection_on && now.optimized_projection_on,
       "Cannot apply projection and optimized projection both on at the same time"},
      {now.evaluation_on && !now.normalization_on, "Dynamic evaluation requires normalization"},
      {now.print_type_on && !now.static_typing_on, "Cannot print type without static typing on"},
      {now.print_normalized_expr_on && !now.normalization_on,
       "Cannot print normalized expression without normalization on"},
      {now.print_optimized_expr_on && !now.optimization_on,
       "Cannot pring optimized expresstion without optimization on"},
      {now.print_typed_expr_on && !now.static_typing_on,
       "Cannot print typed expression without static typing on"},
      {now.print_xml_on && !now.evaluation_on,
       "Cannot print xml result without dynamic evaluation on"},
  };
  // The order of the table decides which message appears. Turning off only normalization from the
  // defaults breaks the optimization and evaluation rules, and the one for optimization is
  // reported.
  for (const auto& rule : rules) {
    if (rule.is_broken) throw error::query(error::Wrong_Args, rule.message);
  }
}

}  // namespace korvu::conf
