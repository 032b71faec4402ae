// Reports the time and memory of each phase of a run, when the monitor setting is on.
//
// Phases nest, and each is charged only with what is spent outside the phases inside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "foundations/formatter.hpp"
#include "foundations/function_ref.hpp"
#include "foundations/syntax/expr.hpp"

namespace korvu {

enum class phase_kind {
  toplevel,
  context,
  parsing,
  normalization,
  typing,
  optimization,
  analysis,
  evaluation,
  serialization,
  expression,
  parse_document,
  load_document,
  sax_parse_load_document,
};

struct monitor_phase {
  phase_kind kind;
  std::string_view document_uri = {};  // of the three document phases
  expr_ptr expression = {};            // of the expression phase
};

namespace monitor {

void init_monitor();
void close_monitor();

// Runs `work` inside the phase, which is closed however the work ends.
void run_in_phase(const monitor_phase& phase, function_ref<void()> work);

template <typename Work>
auto wrap_monitor(const monitor_phase& phase, Work work) {
  if constexpr (std::is_void_v<decltype(work())>) {
    run_in_phase(phase, work);
  } else {
    std::optional<decltype(work())> result;
    run_in_phase(phase, [&] { result.emplace(work()); });
    return std::move(*result);
  }
}

// Adds to the number of created nodes that the closing report gives.
void count_nodes(std::int64_t count);

// The processor time used so far, in seconds.
double get_kvu_time();

void fprintf_time(formatter& out, double seconds);
void fprintf_memory(formatter& out, double bytes);

}  // namespace monitor
}  // namespace korvu
