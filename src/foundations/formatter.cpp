/*
 * Lays out the queued marks and writes the text between them to the channel. The inline calls fill
 * window and queue; when the margin is reached or either is full, lay_out_oldest settles marks in
 * order. A break writes the text before it, then a line end with the indentation, and skips the
 * hint's blanks; a hint that stays leaves its blanks in the window as text. open_boxes_ follows
 * the caller and placed_boxes_ the layout, so their depths may differ.
 */
#include "foundations/formatter.hpp"

#include <cstring>
#include <utility>

namespace korvu {
namespace {

// A line end followed by as many blanks as are written at once.
constexpr auto line_opening = [] {
  std::array<char, 128> text{};
  text.fill(' ');
  text[0] = '\n';
  return text;
}();
constexpr std::int64_t blank_count = line_opening.size() - 1;

}  // namespace

formatter::formatter(std::shared_ptr<output_channel> channel) : channel_(std::move(channel)) {
  reset();
}

const std::shared_ptr<formatter>& formatter::standard_output() {
  static const auto out = std::make_shared<formatter>(output_channel::standard_output());
  return out;
}

const std::shared_ptr<formatter>& formatter::standard_error() {
  static const auto out = std::make_shared<formatter>(output_channel::standard_error());
  return out;
}

formatter::~formatter() { channel_->release(this); }

void formatter::force_newline() {
  claim_channel();
  // Only queued, since earlier marks may still be undecided. The line takes the indentation of the
  // box around it at layout.
  enqueue({end_, end_, 0, 0, mark_kind::newline, {}});
}

void formatter::flush() {
  while (open_boxes_.size() > 1) close();
  // The base box is never closed, so its last hint is ended here; left undecided, it would count
  // as not fitting.
  end_extent(open_boxes_.back().last_hint);
  while (oldest_mark_ != next_mark_) lay_out_oldest();
  write_up_to(end_);
  reset();
  channel_->flush();
}

void formatter::end_line() {
  while (open_boxes_.size() > 1) close();
  force_newline();
  flush();
}

// Extents still growing stay undecided and so do not fit. Unlike flush, this keeps positions and
// open boxes.
void formatter::settle() {
  while (oldest_mark_ != next_mark_) lay_out_oldest();
  write_up_to(end_);
}

void formatter::take_channel() {
  channel_->hand_over(this);
  // Another writer has ended the line that this one was on, so this one goes on from the same
  // column of the next line.
  const std::int64_t column = written_ - line_start_;
  if (column > 0 && channel_->was_interrupted(this)) {
    for (std::int64_t rest = column; rest > 0; rest -= blank_count) {
      write({line_opening.data() + 1, static_cast<std::size_t>(std::min(rest, blank_count))});
    }
  }
}

void formatter::reset() {
  window_start_ = written_ = end_ = line_start_ = blank_until_ = line_indent_ = 0;
  // Mark numbers keep rising across a reset, so an older number is below oldest_mark_ and
  // end_extent ignores it.
  oldest_mark_ = next_mark_;
  open_boxes_.assign(1, {0, 0});
  placed_boxes_.assign(1, {box_kind::hov, 0});
}

void formatter::append_in_pieces(std::string_view text) {
  while (!text.empty()) {
    make_room();
    const std::string_view piece = text.substr(0, room());
    append(piece);
    text.remove_prefix(piece.size());
  }
}

// The blanks stay in one piece, ahead of any output, because a line break may replace them.
void formatter::append_blanks(int count) {
  // Half the window is what make_room is sure to free, so the blanks fit in one piece.
  const std::size_t size = std::min<std::size_t>(count, window_size / 2);
  if (size > room()) make_room();
  std::memset(window_.data() + (end_ - window_start_), ' ', size);
  end_ += static_cast<position>(size);
}

// Frees at least half of the window.
void formatter::make_room() {
  // Text before the oldest mark is final. With end_ at 8000 and marks at 3000 and 5000, the first
  // is laid out, text up to 5000 is written, and 3000 bytes move to the front.
  const auto settled = [this] {
    return oldest_mark_ == next_mark_ ? end_ : queue_[oldest_mark_ % queue_size].start;
  };
  while (end_ - settled() > static_cast<position>(window_size / 2)) lay_out_oldest();
  write_up_to(settled());
  std::memmove(window_.data(), window_.data() + (written_ - window_start_), end_ - written_);
  window_start_ = written_;
}

void formatter::lay_out_to_margin() {
  while (oldest_mark_ != next_mark_ && end_ - line_start_ >= margin_) lay_out_oldest();
}

void formatter::lay_out_oldest() {
  const mark& oldest = queue_[oldest_mark_++ % queue_size];
  switch (oldest.kind) {
    case mark_kind::open: return place_box(oldest);
    case mark_kind::close: return placed_boxes_.pop_back();
    case mark_kind::hint: return place_hint(oldest);
    case mark_kind::newline: return break_line(oldest, placed_boxes_.back().indent);
  }
}

void formatter::place_box(const mark& opening) {
  const placed_box outer = placed_boxes_.back();
  const std::int64_t column = opening.start - line_start_;
  // A box starting too far right moves to a new line, but only if that brings it further left, and
  // never inside an h box.
  if (column > max_indent_ && column > outer.indent && outer.kind != box_kind::h) {
    break_line(opening, outer.indent);
  }
  // A box that fits as a whole becomes h, so its hints stay without being measured. A v box breaks
  // its hints even if it would fit.
  const box_kind kind = opening.box != box_kind::v && fits(opening) ? box_kind::h : opening.box;
  placed_boxes_.push_back({kind, opening.start - line_start_ + opening.indent});
}

void formatter::place_hint(const mark& hint) {
  const placed_box& box = placed_boxes_.back();
  const std::int64_t indent = box.indent + hint.indent;
  const bool line_is_blank = hint.start == blank_until_;
  bool breaks = false;
  switch (box.kind) {
    case box_kind::h: break;
    case box_kind::v:
    case box_kind::hv: breaks = true; break;
    // With margin 78 and line_start_ 0, an extent ending at 78 stays and one ending at 80 breaks.
    case box_kind::hov: breaks = !fits(hint); break;
    // On a line that is still blank, a break would only leave an empty line behind.
    case box_kind::plain: breaks = !line_is_blank && (!fits(hint) || indent < line_indent_); break;
  }
  if (breaks) {
    break_line(hint, indent);
  } else if (line_is_blank) {
    blank_until_ += hint.spaces;
  }
}

void formatter::break_line(const mark& at, std::int64_t indent) {
  write_up_to(at.start);
  // With start 100, one blank and indentation 4, written_ becomes 101 and line_start_ 97, so
  // position 101 is column 4.
  blank_until_ = written_ = at.start + at.spaces;
  line_indent_ = std::max<std::int64_t>(0, std::min<std::int64_t>(indent, max_indent_));
  line_start_ = written_ - line_indent_;
  // The remainder goes out with the line end, and the loop adds full runs: indentation 130 is 3
  // blanks, then 127.
  write({line_opening.data(), static_cast<std::size_t>(1 + line_indent_ % blank_count)});
  for (std::int64_t rest = line_indent_; rest >= blank_count; rest -= blank_count) {
    write({line_opening.data() + 1, blank_count});
  }
}

void formatter::write_up_to(position limit) {
  write({window_.data() + (written_ - window_start_), static_cast<std::size_t>(limit - written_)});
  written_ = limit;
}

// What is pending is dropped with the text that failed, so that the failure is reported once.
void formatter::write(std::string_view text) {
  try {
    channel_->write(text, this);
  } catch (...) {
    reset();
    throw;
  }
}

std::string print_to_string(formatter::printer print) {
  // On the heap, because this is also called where little stack is left.
  const auto out = std::make_unique<formatter>(std::make_shared<output_channel>());
  print(*out);
  // Closes the boxes `print` left open and moves the pending text to the channel, where take_text
  // finds it.
  out->flush();
  return out->channel().take_text();
}

}  // namespace korvu
