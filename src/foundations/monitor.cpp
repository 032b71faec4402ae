/*
 * Splits the processor time and memory of a run between nested phases, and prints a banner and a
 * closing block for each, then a final report. Opening or closing a phase takes one measurement,
 * and the change since the previous one goes to the phase that was innermost until then. The
 * figures, the stack of open phases and the last measurement sit in one static record, which
 * init_monitor resets before it opens the toplevel phase. close_monitor pops that phase before it
 * prints the summaries, since they take their total from the last measurement.
 */
#include "foundations/monitor.hpp"

#include <fmt/core.h>

#include <array>
#include <cmath>
#include <ctime>
#include <map>
#include <vector>

#include "foundations/conf.hpp"
#include "foundations/names/symbols.hpp"
#include "foundations/platform.hpp"
#include "foundations/syntax/print_surface.hpp"

namespace korvu::monitor {
namespace {

constexpr std::string_view separator =
    "-----------------------------------------------------------------";

struct phase_text {
  std::string_view label;
  std::string_view title;
  std::string_view title_after_uri = {};  // of the document phases
};

// In the order of phase_kind.
constexpr auto phase_texts = std::to_array<phase_text>({
    {"toplevel", "Starting toplevel"},
    {"context", "Processing XQuery context"},
    {"parsing", "XQuery parsing"},
    {"normalization", "Normalization phase"},
    {"typing", "Static typing phase"},
    {"optimization", "Optimization phase"},
    {"analysis", "Path projection analysis phase"},
    {"evaluation", "Query evaluation phase"},
    {"serialization", "Serialization phase"},
    {"expression", "XQuery expression:"},
    {"parse-document", "Parsing document \"", "\""},
    {"load-document", "Loading document \"", "\" in the data model"},
    {"SAX parse-load-document", "SAX parsing/loading document \"", "\""},
});

// In the order of sym::stats.
constexpr auto pool_labels = std::to_array<std::string_view>({
    "Unresolved element names",
    "Unresolved attribute names",
    "Unresolved type names",
    "Resolved anon names",
    "Resolved element names",
    "Resolved attribute names",
    "Resolved type names",
});

struct stats_record {
  double total_memory = 0;  // bytes
  double live_memory = 0;
  double time = 0;  // seconds
};

struct stats_point {
  stats_record relative;  // all that the phase has been charged with
  stats_record absolute;  // when it last closed
};

// By document URI, which is empty for the phases that have none.
using phase_figures = std::map<std::string, stats_point>;

struct open_phase {
  phase_kind kind;
  // Points into a map of `summary`. A std::map does not move its elements when others are added,
  // so the pointer holds until the whole record is reset.
  stats_point* figures;
};

struct monitored_run {
  stats_record last_measurement;
  std::array<phase_figures, phase_texts.size()> summary;
  std::vector<open_phase> phases;
};

std::int64_t node_counter = 0;

monitored_run& run() {
  static monitored_run current;
  return current;
}

bool is_on() { return conf::settings().monitor_on; }
formatter& report() {
  std::shared_ptr<formatter>& out = conf::settings().monitor_formatter;
  if (!out) out = std::make_shared<formatter>(output_channel::standard_output());
  // The query may print on the same stream, and leave a line that the report's next line must
  // not run into.
  if (out->channel().was_left_mid_line(out.get())) out->force_newline();
  return *out;
}
const phase_text& text_of(phase_kind kind) { return phase_texts[static_cast<std::size_t>(kind)]; }
phase_figures& figures_of(phase_kind kind) { return run().summary[static_cast<std::size_t>(kind)]; }

// The memory of the allocator and the pages that large arrays map for themselves, as trees do.
stats_record measure() {
  // Comes before the reading, so that the figures leave out whatever this call releases. The time
  // is read last, so this work is charged to the phase being measured.
  platform::give_memory_back();
  const platform::memory_figures memory = platform::memory_held();
  return {memory.held, memory.in_use, get_kvu_time()};
}

// If A opens at 1.0 s, B opens inside it at 1.5 s and closes at 2.5 s, and A closes at 3.0 s, then
// A is charged 0.5 + 0.5 = 1.0 s and B 1.0 s. With no phase open, the measurement only becomes the
// next starting point. A memory charge is negative when a phase frees more than it takes.
void charge_innermost_phase() {
  const stats_record now = measure();
  const stats_record before = std::exchange(run().last_measurement, now);
  if (run().phases.empty()) return;
  stats_record& charged = run().phases.back().figures->relative;
  charged.total_memory += now.total_memory - before.total_memory;
  charged.live_memory += now.live_memory - before.live_memory;
  charged.time += now.time - before.time;
}

void print_banner(formatter& out, const monitor_phase& phase) {
  const phase_text& text = text_of(phase.kind);
  // The outer box opened here stays open as long as the phase does, which indents what is printed
  // inside it; print_closing_block closes it.
  out.print("%s@\n@[<v 2>| ", separator);
  if (phase.kind == phase_kind::expression) {
    out.print("@[<v 2>%s@\n@[%a@]@]", text.title, with(print::print_expr_body, phase.expression));
  } else {
    out.print("%s%s%s", text.title, phase.document_uri, text.title_after_uri);
  }
  out.print("@\n@\n");
}

void print_closing_block(formatter& out, std::string_view label, const stats_point& figures) {
  const auto& [relative, absolute] = figures;
  out.print("Summary:");
  out.print("@,Elapsed time during \"%s\":\t\t\t%a", label, with(fprintf_time, relative.time));
  out.print("@,Live memory allocated during \"%s\":\t%a", label,
            with(fprintf_memory, relative.live_memory));
  out.print("@,Total memory allocated during \"%s\":\t%a", label,
            with(fprintf_memory, relative.total_memory));
  out.print("@,Total elapsed time after \"%s\":\t\t%a", label, with(fprintf_time, absolute.time));
  out.print("@,Live memory allocated after \"%s\":\t%a", label,
            with(fprintf_memory, absolute.live_memory));
  out.print("@;<0 -2>| Total memory allocated after \"%s\":\t%a", label,
            with(fprintf_memory, absolute.total_memory));
  out.print("@]@\n%s@\n@\n", separator);
}

// The enclosing phase is charged before the new one goes on the stack, or the new one would pay
// for what came before it. Opening the same kind and URI again finds the same figures, so the
// charges add up over the runs.
void push_phase(const monitor_phase& phase) {
  charge_innermost_phase();
  print_banner(report(), phase);
  run().phases.push_back({phase.kind, &figures_of(phase.kind)[std::string(phase.document_uri)]});
}

void pop_phase() {
  charge_innermost_phase();
  const open_phase closed = run().phases.back();
  run().phases.pop_back();
  closed.figures->absolute = run().last_measurement;
  // Printing comes after the measurement, so its cost falls on the enclosing phase.
  print_closing_block(report(), text_of(closed.kind).label, *closed.figures);
}

void print_time_line(formatter& out, const stats_point& figures, std::string_view whole) {
  const double time = figures.relative.time;
  // The last reading also covers the time before the monitor started, which no phase is charged
  // with, so the shares need not add up to 100%. A phase with 0.5 s of 2 s shows 25.000%; a total
  // of zero shows 0.000% and avoids the division.
  const double total = run().last_measurement.time;
  out.print("\t%a\t(%s%% of total %s)", with(fprintf_time, time),
            fmt::format("{:.3f}", total > 0 ? 100 * time / total : 0), whole);
}

void print_phase_time(formatter& out, phase_kind kind) {
  // The subscript adds zero figures for a phase that never ran, so its line still prints.
  print_time_line(out, figures_of(kind)[""], "execution time");
}

void print_document_times(formatter& out, phase_kind kind) {
  for (const auto& [uri, figures] : figures_of(kind)) {
    out.print("@,Document \"%s\": ", uri);
    print_time_line(out, figures, "evaluation time");
  }
}

void print_activity_summary(formatter& out) {
  using enum phase_kind;
  out.print("@\n@\n********************@\n* Activity summary *@\n********************@\n@\n");
  out.print("@[<v 0>@,Total execution time:\t\t\t\t%a@,",
            with(fprintf_time, run().last_measurement.time));
  out.print("@,XQuery context processing time:\t%a", with(print_phase_time, context));
  out.print("@,XQuery parsing time:\t\t%a", with(print_phase_time, parsing));
  out.print("@,XQuery normalization time:\t%a", with(print_phase_time, normalization));
  out.print("@,Static typing time:\t\t%a", with(print_phase_time, typing));
  out.print("@,Optimization time:\t\t%a", with(print_phase_time, optimization));
  out.print("@,Path projection analysis time:\t%a", with(print_phase_time, analysis));
  // Leaves its box open for the three document groups below, the last of which closes it. Time
  // spent in a document phase inside evaluation is not part of the evaluation figure.
  out.print("@,@[<v 3>Query evaluation time:\t\t%a", with(print_phase_time, evaluation));
  out.print("@,@[<v 3>Parsing documents time:%a@]", with(print_document_times, parse_document));
  out.print("@,@[<v 3>Loading document time:%a@]", with(print_document_times, load_document));
  out.print("@,@[<v 3>SAX parsing/loading document time:%a@]@]",
            with(print_document_times, sax_parse_load_document));
  out.print("@,Serialization time:\t\t%a@]@\n@\n", with(print_phase_time, serialization));
}

void print_data_model_summary(formatter& out) {
  out.print("@\n@\n**********************@\n* Data model summary *@\n**********************@\n\n");
  out.print("Total number of created nodes:\t%i@\n\n", node_counter);
  out.print("String pools@\n------------@\n@[<v 0>");
  const auto pools = sym::stats();
  for (std::size_t i = 0; i < pools.size(); ++i) {
    // Labels are matched by position without a bounds check, so a pool added to sym::stats needs a
    // label too.
    out.print("@,@,Summary for pool: %s:", pool_labels[i]);
    out.print("@,\tSymbol counter:\t%i@,\tHashtbl size:\t%i@,\tArray size:\t%i", pools[i].counter,
              pools[i].table_size, pools[i].array_size);
  }
  out.print("@]@\n@\n");
}

}  // namespace

void init_monitor() {
  if (!is_on()) return;
  run() = {};
  report().print("***********************@\n* Run-time monitoring *@\n");
  report().print("***********************@\n@\n@\n");
  push_phase({phase_kind::toplevel});
}

void close_monitor() {
  // No phase is open when the run failed before the monitor was started.
  if (!is_on() || run().phases.empty()) return;
  pop_phase();
  print_activity_summary(report());
  print_data_model_summary(report());
  report().flush();
}

// The setting is read once, so a phase that was opened is closed even if `work` changes the
// setting. Phases that `work` ran through this function have closed by the time an exception
// arrives here, so pop_phase finds this one on top.
void run_in_phase(const monitor_phase& phase, function_ref<void()> work) {
  if (!is_on()) return work();
  push_phase(phase);
  try {
    work();
  } catch (...) {
    pop_phase();
    throw;
  }
  pop_phase();
}

void count_nodes(std::int64_t count) {
  if (is_on()) node_counter += count;
}

double get_kvu_time() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// For 3725.5 seconds there are 62 whole minutes, which gives 3725.500, a tab and (1h2m5.500s).
// Below a minute only the seconds stand in the brackets; from an hour on, the minutes are printed
// even when they are 0.
void fprintf_time(formatter& out, double seconds) {
  const auto minutes = static_cast<std::int64_t>(seconds / 60);
  out.text(fmt::format("{:.3f}\t(", seconds));
  if (minutes >= 60) out.print("%ih", minutes / 60);
  if (minutes > 0) out.print("%im", minutes % 60);
  out.text(fmt::format("{:.3f}s)", std::fmod(seconds, 60)));
}

// For example, 1572864 bytes print as 1536.000, a tab and (1.500 M).
void fprintf_memory(formatter& out, double bytes) {
  out.text(fmt::format("{:.3f}\t({:.3f} M)", bytes / 1024, bytes / 1024 / 1024));
}

}  // namespace korvu::monitor
