// The project's one assertion, and the one test for a build under AddressSanitizer.
//
// An assertion states a rule that the code around it relies on and that no type can express. It is
// checked in the debug, sanitize and fuzz builds and compiled out of a release build, where its
// condition is still parsed, so that it cannot rot. A failed assertion is a fault of Korvu, never
// of its input: it names the rule and stops the process at once.
#pragma once

namespace korvu::detail {
[[noreturn]] void assertion_failed(const char* condition, const char* file, int line) noexcept;
}  // namespace korvu::detail

#ifdef NDEBUG
#define KORVU_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#else
#define KORVU_ASSERT(condition)       \
  ((condition) ? static_cast<void>(0) \
               : ::korvu::detail::assertion_failed(#condition, __FILE__, __LINE__))
#endif

// GCC defines __SANITIZE_ADDRESS__ under -fsanitize=address; clang answers through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KORVU_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVU_ADDRESS_SANITIZER 1
#endif
#endif
