// The functions that print. They write to the standard output, wherever results go.
#include "datamodel/serialization.hpp"
#include "evaluation/builtins/family.hpp"
#include "foundations/formatter.hpp"

namespace korvu::bltin {
namespace {

void print_string(std::string_view text) {
  output_channel& out = *output_channel::standard_output();
  out.write(text);
  out.flush();
}

void print_item(const sequence& items) {
  datamodel::fserialize_in_result(*formatter::standard_output(), "", items);
}

constexpr std::array table = {
    define<print_string>(kvu_uri, "print-string"),
    define<print_item>(kvu_uri, "print-item"),
};

}  // namespace

family output_functions() { return table; }

}  // namespace korvu::bltin
