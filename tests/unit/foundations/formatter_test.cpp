/*
 * Pins down the layout of the pretty printer by printing short formats at narrow margins and
 * comparing whole texts. Further tests cover several formatters that share one channel, very long
 * or deeply nested input, and write errors, which must surface as system errors. Inputs of 100,000
 * items guard against lost text and against limits on depth.
 */
#include "foundations/formatter.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/failures.hpp"

namespace korvu {
namespace {

// The limit on indentation follows the margin at a distance of 4, so a margin of 10 allows
// indentation up to column 6.
template <std::size_t Size, typename... Arguments>
std::string at_margin(int margin, const char (&format)[Size], const Arguments&... arguments) {
  return print_to_string([&](formatter& out) {
    out.set_margin(margin);
    out.set_max_indent(margin - 4);
    out.print(format, arguments...);
  });
}

TEST(Formatter, EachKindOfBoxBreaksInItsOwnWay) {
  EXPECT_EQ(at_margin(10, "@[<h>aaa@ bbb@ ccc@ ddd@]"), "aaa bbb ccc ddd");
  EXPECT_EQ(at_margin(10, "@[<v 1>a@ b@,c@]"), "a\n b\n c");
  EXPECT_EQ(at_margin(10, "@[<hv 2>aaa@ bbb@]"), "aaa bbb");
  // The content needs 11 columns and the margin is 10, so every break of the box is taken. The
  // offset -2 cancels the box's indentation of 2 and brings ccc back to the left edge.
  EXPECT_EQ(at_margin(10, "@[<hv 2>aaa@ bbb@;<1 -2>ccc@]"), "aaa\n  bbb\nccc");
  EXPECT_EQ(at_margin(10, "@[<hov 2>aaa@ bbb@;ccc@ ddd@]"), "aaa bbb\n  ccc ddd");
}

TEST(Formatter, APlainBoxAlsoBreaksToReduceTheIndentation) {
  // The two formats differ in the outer box alone. The closing bracket would fit after bbbbbb, and
  // the hov box leaves it there; the plain box breaks because a new line would start further left.
  EXPECT_EQ(at_margin(12, "@[<hov>(@[<hv 1>aaaaaa@ bbbbbb@]@ )@]"), "(aaaaaa\n  bbbbbb )");
  EXPECT_EQ(at_margin(12, "@[(@[<hv 1>aaaaaa@ bbbbbb@]@ )@]"), "(aaaaaa\n  bbbbbb\n)");
}

TEST(Formatter, AnInnerBoxThatFitsStaysOnItsLine) {
  EXPECT_EQ(at_margin(16, "@[<hv 2><a>@,@[<hv 2><b>@,x@;<0 -2></b>@]@,<c/>@;<0 -2></a>@]@."),
            "<a>\n  <b>x</b>\n  <c/>\n</a>\n");
}

TEST(Formatter, IndentationStopsAtTheMaximum) {
  // The box asks for column 9 but is held at 6. In the next case a box would open at column 7,
  // past the limit, so the line is broken first and b lands at the outer indentation of 1.
  EXPECT_EQ(at_margin(10, "@[<v 9>a@,b@]"), "a\n      b");
  EXPECT_EQ(at_margin(10, "@[<v 1>aaaaaaa@[b@]@]"), "aaaaaaa\n b");
}

TEST(Formatter, OnlyDirectivesOfTheFormatHaveAMeaning) {
  // Box and break signs inside an argument are printed as they are. A "<" that starts neither a
  // box kind nor break sizes is plain text, as in "@[<%s" and "@;</a>".
  EXPECT_EQ(at_margin(40, "@[<%s>%%@@%i@;</a>@]", "@[%s", -3), "<@[%s>%@-3 </a>");
  // A raw newline in the format passes without indentation, while the directive for a forced
  // newline indents to the box.
  EXPECT_EQ(at_margin(40, "@[<v 2>a\nb@\nc@]"), "a\nb\n  c");
}

TEST(Formatter, AFlushClosesEveryBox) {
  // The flush closes both boxes, so b and c are set outside them without indentation. The two
  // closings that follow have nothing left to close and change nothing.
  EXPECT_EQ(at_margin(40, "@[<v 4>@[a@.b@ c@]@]@\nd"), "a\nb c\nd");
}

TEST(Formatter, WritersOnOneChannelKeepTheirOrderAndTheirBoxes) {
  const auto channel = std::make_shared<output_channel>();
  formatter report(channel);
  formatter results(channel);
  report.print("@[<v 2>| phase@\n");
  results.print("@[<hv 2>r@ s@]@.");
  report.print("a@,b");
  channel->write("!\n");
  // The line that "!" ended was begun by this formatter, which had reached column 3 with "  b". It
  // pads to that column on the new line, so c comes after three spaces.
  report.print("c@]@.");
  EXPECT_EQ(channel->take_text(), "| phase\n  r s\n  a\n  b!\n   c\n");
}

TEST(Formatter, LongTextsPassWhole) {
  std::string text;
  for (int i = 0; text.size() < 100'000; ++i) text += std::to_string(i);
  EXPECT_EQ(at_margin(78, "@[<hv 1>a@ %s@ b@]", text), "a\n " + text + "\n b");
}

TEST(Formatter, AFilledListLosesNothing) {
  constexpr int words = 100'000;
  std::string text = print_to_string([](formatter& out) {
    for (int i = 0; i < words; ++i) out.print("%i@ ", i);
  });
  std::string expected;
  for (int i = 0; i < words; ++i) expected += std::to_string(i) + ' ';
  // Many newlines prove that the list was broken into lines. Each break gives one space or one
  // newline, so turning newlines back into spaces must restore the text exactly.
  EXPECT_GT(std::ranges::count(text, '\n'), expected.size() / 78);
  std::ranges::replace(text, '\n', ' ');
  EXPECT_EQ(text, expected);
}

TEST(Formatter, NothingIsElidedHoweverDeepTheBoxes) {
  constexpr int depth = 100'000;
  const std::string text = print_to_string([](formatter& out) {
    for (int i = 0; i < depth; ++i) out.open(box_kind::hv);
    for (int i = 0; i < depth; ++i) out.print("x@,@]");
  });
  EXPECT_EQ(std::ranges::count(text, 'x'), depth);
}

TEST(OutputChannel, ReportsWhatCannotBeWritten) {
  EXPECT_EQ(test::failure_of([] { output_channel channel("/no/such/folder"); }),
            "System_Error: /no/such/folder: No such file or directory");
  // This device opens normally but refuses what is written, so the error appears at the flush in
  // the format and not when the channel is made.
  formatter out(std::make_shared<output_channel>("/dev/full"));
  EXPECT_EQ(test::failure_of([&] { out.print("a@."); }),
            "System_Error: /dev/full: No space left on device");
  // Having reported its failure once, the channel must close without raising it again.
  EXPECT_EQ(test::failure_of([&] { out.channel().close(); }), "no error");
}

}  // namespace
}  // namespace korvu
