// The box formatter through which everything is printed.
//
// Text is grouped into nested boxes and separated by break hints; a box's kind and the margin
// decide which hints become line breaks. The formatter streams: it holds back at most a line.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "foundations/function_ref.hpp"
#include "foundations/output_channel.hpp"

namespace korvu {

enum class box_kind : std::uint8_t {
  h,      // no hint breaks
  v,      // every hint breaks
  hv,     // all hints break, or none if the box fits the line
  hov,    // a hint breaks when what follows it does not fit
  plain,  // as hov, and a hint also breaks when that reduces the line's indentation
};

class formatter {
 public:
  using printer = function_ref<void(formatter&)>;
  using argument = std::variant<std::string_view, std::int64_t, printer>;

  explicit formatter(std::shared_ptr<output_channel> channel);

  static const std::shared_ptr<formatter>& standard_output();
  static const std::shared_ptr<formatter>& standard_error();

  output_channel& channel();
  void set_margin(int margin);          // 78 at first
  void set_max_indent(int max_indent);  // 68 at first

  void open(box_kind kind, int indent = 0);
  void close();
  void text(std::string_view text);
  // `spaces` blanks, or a line break that indents by `offset` more than the box does.
  void hint(int spaces = 0, int offset = 0);
  void force_newline();
  // Closes all boxes and hands everything to the channel, which is flushed too.
  void flush();
  // As flush, after ending the line.
  void end_line();

  // The same calls, spelled as a format string, which is always a literal:
  //   @[ @[<hv 2>  open     @]  close           @\n  force_newline     @@  an at sign
  //   @, @␣ @;     hint     @;<spaces offset>   @.   end_line          @?  flush
  //   %s  text     %i  an integer     %a  a callable that takes the formatter     %%  a percent
  //   sign
  template <std::size_t Size, typename... Arguments>
  void print(const char (&format)[Size], const Arguments&... arguments) {
    interpret({format, Size - 1}, {to_argument(arguments)...});
  }

 private:
  template <typename T>
  static argument to_argument(const T& value) {
    if constexpr (std::integral<T>) {
      return static_cast<std::int64_t>(value);
    } else if constexpr (std::convertible_to<const T&, std::string_view>) {
      return std::string_view(value);
    } else {
      return printer(value);
    }
  }

  void interpret(std::string_view format, std::initializer_list<argument> arguments);
};

// Binds a printer to its values, for "%a": out.print("(%a)", with(print_model, type)).
// The values are borrowed until the end of the full expression.
template <typename Printer, typename... Values>
auto with(Printer printer, const Values&... values) {
  return [printer, &values...](formatter& out) { printer(out, values...); };
}

// What `print` writes on a fresh formatter.
std::string print_to_string(formatter::printer print);

// bprintf(print_model, type) is the text that print_model writes.
template <typename Printer, typename... Values>
std::string bprintf(Printer printer, const Values&... values) {
  return print_to_string(with(printer, values...));
}

}  // namespace korvu
