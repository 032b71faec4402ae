// The sections of the output: one for each form of a statement that the settings ask to see.
#pragma once

#include <memory>
#include <string_view>

#include "foundations/conf.hpp"

namespace korvu::toputils {

// Follows each section of verbose output.
inline constexpr std::string_view section_separator =
    "\n\n------------------------------------------------------------------------------\n\n";

struct section {
  bool conf::global_settings::*is_wanted;
  std::shared_ptr<formatter> conf::global_settings::*output;
  std::string_view header;

  // If the section is wanted, prints `content`, in verbose mode between header and separator.
  void print(formatter::printer content) const;
};

// The sections of one kind of statement, in the order of the stages.
struct statement_sections {
  section surface;
  section normalized;
  section type;
  section typed;
  section optimized;
  section result;
};

extern const statement_sections expression_sections;
extern const statement_sections update_sections;

}  // namespace korvu::toputils
