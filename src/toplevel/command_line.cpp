#include "toplevel/command_line.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "evaluation/xerror.hpp"
#include "foundations/error.hpp"
#include "foundations/monitor.hpp"
#include "foundations/output_channel.hpp"
#include "foundations/utilities.hpp"
#include "toplevel/pipeline.hpp"
#include "toplevel/pipeline_settings.hpp"
#include "toplevel/sections.hpp"

namespace korvu::xmlquery {
namespace {

// "q1" for "q1_usecase.xq".
std::optional<std::string_view> use_case_of(std::string_view file_name) {
  const auto [name, rest] = kmisc::split_left_on_char(file_name, '_');
  if (rest.starts_with("usecase.") || rest.starts_with("usecase_pretty.")) return name;
  return std::nullopt;
}

void announce(std::string_view file_name) {
  constexpr std::string_view rule = "---------------------------------------\n";
  const auto use_case = use_case_of(file_name);
  formatter::standard_output()->print("%sProcessing %s: %s\n%s%s@?", rule,
                                      use_case ? "use case" : "file", use_case.value_or(file_name),
                                      rule, toputils::section_separator);
}

// Null when the work succeeds.
std::exception_ptr failure_of(function_ref<void()> work) {
  try {
    work();
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

class tool_run {
 public:
  exit_status perform(std::string_view program, std::span<char* const> arguments) {
    const std::exception_ptr ending = failure_of([&] {
      try {
        if (accept_command_line(program, arguments)) process_files();
      } catch (const xerror::xquery_error& raised) {
        xerror::downgrade_error(raised.payload());
      }
    });
    // The outputs are closed before the error is printed, so that the monitor's report comes
    // first, but they know already that the run has failed.
    has_failed_ = has_failed_ || ending;
    close_outputs();
    report(ending);
    if (request_.early_exit == misuse) return misuse;
    return has_failed_ ? failure : request_.early_exit.value_or(success);
  }

 private:
  // False when the options have refused the command line or settled the run, as -help does.
  // Then no file that they name is touched.
  bool accept_command_line(std::string_view program, std::span<char* const> arguments) {
    try {
      process_args(program, arguments, request_);
    } catch (const error::query&) {
      request_.early_exit = misuse;
      throw;
    }
    if (request_.early_exit) return false;
    if (request_.query_files.empty()) throw std::runtime_error("Input file not specified");
    return runs_ = true;
  }

  void process_files() {
    monitor::init_monitor();
    for (const std::string& file_name : request_.query_files) process_file(file_name);
    // A failed run that gave the pretty-printed file nothing leaves it as it was, line end and all.
    if (const auto& pretty = toputils::settings().pretty_formatter) {
      pretty->flush();
      if (!has_failed_ || pretty->channel().has_received_text()) pretty->end_line();
    }
  }

  void process_file(const std::string& file_name) {
    const std::exception_ptr problem = failure_of([&] {
      if (conf::settings().verbose_on) announce(file_name);
      toputils::eval_query_file(file_name);
    });
    if (!problem) return;
    flush_standard_output();
    report(problem);
  }

  // A file that a failed run has written to keeps what it was given, as a stream would, and one
  // that it has written nothing to stays as it was. A run that has not begun touches no file.
  // Signals wait until every file has its text, so that none is left with the text of an earlier
  // run beside others with that of this one.
  void close_outputs() {
    const signals_held held;
    report(failure_of([] { monitor::close_monitor(); }));
    flush_standard_output();
    if (runs_) {
      for (const auto& output : request_.output_formatters) {
        report(failure_of([&] { output->flush(); }));
      }
    }
    // Those with text first, so that a failure to write one of them counts for the others.
    std::stable_partition(
        request_.output_files.begin(), request_.output_files.end(),
        [](const output_file& file) { return file.channel->has_received_text(); });
    for (const output_file& file : request_.output_files) {
      if (runs_ && (!has_failed_ || file.channel->has_received_text())) {
        report(failure_of([&] { file.channel->commit(); }));
      } else {
        file.channel->discard();
      }
    }
  }

  void flush_standard_output() {
    report(failure_of([] { formatter::standard_output()->flush(); }));
  }

  // Rethrows what is no error for the user, and the exception of error().
  void report(const std::exception_ptr& problem) {
    if (!problem) return;
    has_failed_ = true;
    error::print_error(*formatter::standard_error(), problem);
  }

  invocation request_;
  bool runs_ = false;  // the command line is accepted, and its outputs may write their files
  bool has_failed_ = false;
};

}  // namespace

exit_status exec(std::span<char* const> words) noexcept {
  try {
    if (words.empty()) return tool_run().perform("korvu", {});
    return tool_run().perform(words.front(), words.subspan(1));
  } catch (const error::system&) {
    // The standard error stream itself cannot be written.
    return failure;
  } catch (const std::exception& unhandled) {
    std::fprintf(stderr, "Fatal error: exception %s\n", unhandled.what());
    return misuse;
  }
}

}  // namespace korvu::xmlquery
