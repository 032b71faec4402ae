// The process-wide settings, which the command line writes and every stage reads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/formatter.hpp"

namespace korvu {

enum class character_encoding { utf8, iso88591 };

namespace conf {

inline constexpr std::string_view system_name = "Korvu";
inline constexpr std::string_view system_version = "0.3.0";
inline constexpr std::string_view system_notice = "Copyright (c) the Korvu authors.";
inline constexpr std::string_view system_status = "Alpha";
inline constexpr std::string_view exit_banner =
    "Thank you for using Korvu. Write to us at feedback@korvu.example.";

// The value of KORVULIB.
const std::string& library_directory();

struct global_settings {
  bool use_builtin_pervasive = true;
  std::optional<std::string> pervasive_text;  // replaces the built-in prelude

  // Stages.
  bool normalization_on = true;
  bool static_typing_on = false;
  bool projection_on = false;
  bool optimized_projection_on = false;
  bool optimization_on = true;
  bool evaluation_on = true;

  // Reading and writing XML.
  bool xquery_whitespace_on = false;
  bool xml_whitespace_on = false;
  bool pi_and_comments_on = false;
  bool xsitype_serialization_on = false;
  bool serialize_wf_on = false;
  bool blocking_on = true;
  character_encoding current_encoding = character_encoding::utf8;

  // What is printed.
  bool debug_on = false;
  bool verbose_on = false;
  bool monitor_on = false;
  bool print_xml_on = true;
  bool print_expr_on = false;
  bool print_type_on = false;
  bool print_normalized_expr_on = false;
  bool print_typed_expr_on = false;
  bool print_type_annotations_on = false;
  bool print_optimized_expr_on = false;
  bool print_projection_on = false;
  bool print_projected_file_on = false;

  // Where it is printed. Each formatter holds its channel.
  std::shared_ptr<formatter> xml_formatter = formatter::standard_output();
  std::shared_ptr<formatter> expr_formatter = formatter::standard_output();
  std::shared_ptr<formatter> type_formatter = formatter::standard_output();
  std::shared_ptr<formatter> normalized_expr_formatter = formatter::standard_output();
  std::shared_ptr<formatter> typed_expr_formatter = formatter::standard_output();
  std::shared_ptr<formatter> optimized_expr_formatter = formatter::standard_output();
  std::shared_ptr<formatter> projection_formatter = formatter::standard_output();
  std::shared_ptr<formatter> projected_file_formatter = formatter::standard_output();
  // The monitor's boxes stay open while the other outputs print, so it has a formatter of its own.
  // Null for one on the standard output, which the monitor makes when it first reports.
  std::shared_ptr<formatter> monitor_formatter;
};

global_settings& settings();

character_encoding default_encoding();

// Throws Wrong_Args for the first pair of switches that contradict each other.
void check_config();

}  // namespace conf
}  // namespace korvu
