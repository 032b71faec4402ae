/*
 * Runs small pieces of work under the monitor and reads times and memory back from the report it
 * prints. The monitor is driven by global settings, which are set before it starts and put back to
 * their defaults after it closes. Bounds are one-sided, so a slow machine does not upset the lower
 * ones.
 */
#include "foundations/monitor.hpp"

#include <gmock/gmock.h>

#include "foundations/conf.hpp"
#include "foundations/growable_array.hpp"
#include "support/failures.hpp"

namespace korvu {
namespace {

using testing::HasSubstr;

// The order matters: the settings must be in place when the monitor starts, and the report is
// taken after it closes. The work must not throw, since that would skip the closing and the reset
// and leave the monitor on for later tests.
std::string report_of(function_ref<void()> work) {
  const auto out = std::make_shared<formatter>(std::make_shared<output_channel>());
  conf::settings().monitor_on = true;
  conf::settings().monitor_formatter = out;
  monitor::init_monitor();
  work();
  monitor::close_monitor();
  conf::settings() = {};
  return out->channel().take_text();
}

// Reads the number after the last occurrence of the label, which must be present. The conversion
// stops at the first character that is no part of a number, so "75.500\t(1m15.500s)" gives 75.5.
double figure_after(const std::string& report, const std::string& label) {
  return std::stod(report.substr(report.rfind(label) + label.size()));
}

// Waits on the monitor's own clock, so the time spent is the time that the monitor will measure.
void spend(double seconds) {
  const double end = monitor::get_kvu_time() + seconds;
  while (monitor::get_kvu_time() < end) continue;
}

TEST(Monitor, PrintsFiguresInTwoUnits) {
  EXPECT_EQ(bprintf(monitor::fprintf_time, 1.5), "1.500\t(1.500s)");
  EXPECT_EQ(bprintf(monitor::fprintf_time, 75.5), "75.500\t(1m15.500s)");
  EXPECT_EQ(bprintf(monitor::fprintf_time, 3605.0), "3605.000\t(1h0m5.000s)");
  EXPECT_EQ(bprintf(monitor::fprintf_memory, 1048576.0), "1024.000\t(1.000 M)");
}

TEST(Monitor, ChargesTheInnermostPhaseAndAddsUpADocumentsLoads) {
  const std::string report = report_of([] {
    monitor::wrap_monitor({phase_kind::evaluation}, [] {
      for (int load = 0; load < 2; ++load) {
        monitor::wrap_monitor({phase_kind::load_document, "d.xml"}, [] { spend(0.05); });
      }
    });
  });
  EXPECT_THAT(report, HasSubstr("| Loading document \"d.xml\" in the data model\n"));
  // Two loads of 0.05 seconds add up under one document. The enclosing evaluation must show less
  // than a single load, since nested time is not charged to it.
  EXPECT_GE(figure_after(report, "Document \"d.xml\": "), 0.1);
  EXPECT_LT(figure_after(report, "Query evaluation time:"), 0.05);
}

// A tree's arrays are such pages, which the allocator's figures do not show.
TEST(Monitor, CountsThePagesThatLargeArraysMapForThemselves) {
  // The array is declared outside the phase so that its memory is still held when the phase ends;
  // otherwise the live figure could not count it. The bound is 8 MiB written in units of 1024
  // bytes.
  growable_array<char> kept;
  const std::string report = report_of([&] {
    monitor::wrap_monitor({phase_kind::parse_document, "d.xml"}, [&] { kept.resize(8 << 20); });
  });
  for (const char* figure : {"Live", "Total"}) {
    const std::string label = std::string(figure) + " memory allocated during \"parse-document\":";
    EXPECT_GE(figure_after(report, label), 8 * 1024) << label;
  }
}

TEST(Monitor, ClosesAPhaseThatAnErrorLeaves) {
  const std::string report = report_of([] {
    test::failure_of([] {
      monitor::wrap_monitor({phase_kind::parsing}, [] { throw error::system("failed"); });
    });
    // The error is caught before this wait, so the 0.1 seconds belong to the top level. If the
    // parsing phase were still open, they would be counted there.
    spend(0.1);
  });
  EXPECT_LT(figure_after(report, "XQuery parsing time:"), 0.05);
  EXPECT_GE(figure_after(report, "Elapsed time during \"toplevel\":"), 0.1);
}

}  // namespace
}  // namespace korvu
