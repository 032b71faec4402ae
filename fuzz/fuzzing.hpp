// What the fuzzers share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/error.hpp"

namespace korvu::fuzzing {

// Defined by each fuzzer. It finds a fault by crashing.
void try_input(std::string_view input);

// The result of `work`, or nothing if it fails in one of the ways that bad input may.
template <typename Work>
auto unless_refused(Work work) -> std::optional<decltype(work())> {
  try {
    return work();
  } catch (const error::query&) {
  } catch (const error::system&) {
  }
  return std::nullopt;
}

inline void require_same(const char* claim, const std::optional<std::string>& expected,
                         const std::optional<std::string>& actual) {
  if (expected == actual) return;
  std::fprintf(stderr, "Not so that %s:\n%s\n---\n%s\n", claim,
               expected.value_or("(fails)").c_str(), actual.value_or("(fails)").c_str());
  std::abort();
}

}  // namespace korvu::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {  // NOLINT
  korvu::fuzzing::try_input({reinterpret_cast<const char*>(data), size});
  return 0;
}
