// The box formatter through which everything is printed.
//
// Text is grouped into nested boxes and separated by break hints; a box's kind and the margin
// decide which hints become line breaks.
//
// The algorithm is Oppen's. Text goes into a window exactly as it would look on one endless line,
// the blanks of the hints included, and a position is an offset in that line. Only the marks
// (open, close, hint, forced line end) are queued, each with its position. When the text reaches
// the margin the marks are laid out, oldest first: one whose extent has ended is measured, and one
// whose extent is still growing does not fit. So text costs one copy, and a hint that stays on its
// line costs no output call. Window and queue have a fixed size; should either fill up before the
// margin is reached, the oldest mark is taken not to fit.
//
// Formatters may share a channel, and each keeps its own boxes. When another writer claims the
// channel, a formatter settles: it lays out what it holds as though the margin were reached, and
// later goes on at the column where it was.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
  formatter(const formatter&) = delete;
  formatter& operator=(const formatter&) = delete;
  // What has not been flushed is dropped.
  ~formatter();

  static const std::shared_ptr<formatter>& standard_output();
  static const std::shared_ptr<formatter>& standard_error();

  output_channel& channel() { return *channel_; }
  void set_margin(int margin) { margin_ = margin; }
  void set_max_indent(int max_indent) { max_indent_ = max_indent; }

  void open(box_kind kind, int indent = 0);
  // Does nothing when no box is open, as after a flush.
  void close();
  void text(std::string_view text);
  // `spaces` blanks, or a line break that indents by `offset` more than the box does.
  void hint(int spaces = 0, int offset = 0);
  void force_newline();
  // Closes all boxes and hands everything to the channel, which is flushed too.
  void flush();
  // As flush, after ending the line.
  void end_line();
  // Writes out all it holds, as though every pending break were at the margin, and keeps its boxes
  // open. The channel asks for this when another writer claims it.
  void settle();

  // The same calls, spelled as a format string, which is always a literal:
  //   @[ @[<hv 2>  open     @]  close           @\n  force_newline     @@  an at sign
  //   @, @␣ @;     hint     @;<spaces offset>   @.   end_line          @?  flush
  //   %s  text     %i  an integer     %a  a callable that takes the formatter     %%  a percent
  template <std::size_t Size, typename... Arguments>
  void print(const char (&format)[Size], const Arguments&... arguments) {
    interpret({format, Size - 1}, {to_argument(arguments)...});
  }

 private:
  using position = std::int64_t;
  using mark_number = std::uint64_t;  // counts from 1; 0 is no mark

  static constexpr position undecided = std::numeric_limits<position>::max();
  static constexpr std::size_t window_size = 8192;
  static constexpr std::size_t queue_size = 1024;

  enum class mark_kind : std::uint8_t { open, close, hint, newline };

  struct mark {
    position start;
    // A box extends to its close, and a hint to the next hint or the close of its box.
    position extent_end;
    int indent;
    std::uint16_t spaces;
    mark_kind kind;
    box_kind box;
  };

  // A box that the caller has not closed yet.
  struct open_box {
    mark_number opening;
    mark_number last_hint;
  };

  // A box that the layout is inside. One that fits the line has become an h box.
  struct placed_box {
    box_kind kind;
    std::int64_t indent;
  };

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

  // Before the formatter takes text, it makes sure that no other writer holds any.
  void claim_channel() {
    if (channel_->owner() != this) [[unlikely]]
      take_channel();
  }
  void take_channel();

  mark_number enqueue(const mark& next);
  void end_extent(mark_number number);
  std::size_t room() const { return window_size - (end_ - window_start_); }
  void append(std::string_view text);
  void append_in_pieces(std::string_view text);
  void append_blanks(int count);
  void make_room();

  void lay_out_to_margin();
  void lay_out_oldest();
  void place_box(const mark& opening);
  void place_hint(const mark& hint);
  bool fits(const mark& measured) const { return measured.extent_end <= line_start_ + margin_; }
  void break_line(const mark& at, std::int64_t indent);
  void write_up_to(position limit);
  void write(std::string_view text);
  void reset();

  std::shared_ptr<output_channel> channel_;
  int margin_ = 78;
  int max_indent_ = 68;

  // window_start_ <= written_ <= the start of every queued mark <= end_
  position window_start_ = 0;
  position written_ = 0;
  position end_ = 0;

  position line_start_ = 0;   // the position that column 0 of the current line stands for
  position blank_until_ = 0;  // the current line holds no text before this position
  std::int64_t line_indent_ = 0;

  mark_number oldest_mark_ = 1;
  mark_number next_mark_ = 1;
  // Both start with a fill box that is never closed.
  std::vector<open_box> open_boxes_;
  std::vector<placed_box> placed_boxes_;

  std::array<mark, queue_size> queue_;
  std::array<char, window_size> window_;
};

inline void formatter::open(box_kind kind, int indent) {
  claim_channel();
  open_boxes_.push_back({enqueue({end_, undecided, indent, 0, mark_kind::open, kind}), 0});
}

inline void formatter::close() {
  if (open_boxes_.size() == 1) return;
  claim_channel();
  end_extent(open_boxes_.back().last_hint);
  end_extent(open_boxes_.back().opening);
  enqueue({end_, end_, 0, 0, mark_kind::close, {}});
  open_boxes_.pop_back();
}

inline void formatter::text(std::string_view text) {
  claim_channel();
  if (text.size() <= room()) [[likely]] {
    append(text);
  } else {
    append_in_pieces(text);
  }
}

inline void formatter::hint(int spaces, int offset) {
  claim_channel();
  mark_number& last_hint = open_boxes_.back().last_hint;
  end_extent(last_hint);
  const position start = end_;
  if (spaces > 0) append_blanks(spaces);
  const auto width = static_cast<std::uint16_t>(end_ - start);
  last_hint = enqueue({start, undecided, offset, width, mark_kind::hint, {}});
}

inline formatter::mark_number formatter::enqueue(const mark& next) {
  if (next_mark_ - oldest_mark_ == queue_size) [[unlikely]]
    lay_out_oldest();
  queue_[next_mark_ % queue_size] = next;
  return next_mark_++;
}

inline void formatter::end_extent(mark_number number) {
  if (number >= oldest_mark_) queue_[number % queue_size].extent_end = end_;
}

inline void formatter::append(std::string_view text) {
  std::copy(text.begin(), text.end(), window_.data() + (end_ - window_start_));
  end_ += std::ssize(text);
  if (end_ - line_start_ >= margin_) lay_out_to_margin();
}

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
