// The character classes of XML, and quick ways past long runs of them.
//
// The skipping functions have no end pointer: the text must hold a byte that stops them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "foundations/whitespace.hpp"

namespace korvu::xml_characters {

// How many readable bytes must follow the byte that stops a skipping function.
inline constexpr std::size_t lookahead = 16;

constexpr bool is_xml_char(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Each is the length of the character of its class with which the UTF-8 text starts, or 0.
std::size_t xml_char_length(std::string_view text);
std::size_t name_start_length(std::string_view text);
std::size_t name_char_length(std::string_view text);

constexpr bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

constexpr bool is_ascii_name_start(char c) {
  return static_cast<unsigned char>((c | 0x20) - 'a') < 26 || c == '_';
}

inline bool is_ascii_name_char(char byte) {
  static constexpr auto table = [] {
    std::array<bool, 256> members{};
    for (char c = '-'; c <= 'z'; ++c) members[c] = is_ascii_name_start(c) || (c <= '9' && c != '/');
    return members;
  }();
  return table[static_cast<unsigned char>(byte)];
}

inline const char* skip_white(const char* p) {
  while (whitespace::white(*p)) ++p;
  return p;
}

const char* skip_unicode_ncname(const char* start);

// These return `start` if no name starts there.
inline const char* skip_ncname(const char* start) {
  const char* p = start;
  if (is_ascii_name_start(*p))
    while (is_ascii_name_char(*++p)) {
    }
  return is_ascii(*p) ? p : skip_unicode_ncname(start);
}

// Points `prefix_end` at the colon of a name that has a prefix, and leaves it alone otherwise.
inline const char* skip_qname(const char* start, const char*& prefix_end) {
  const char* colon = skip_ncname(start);
  if (*colon != ':' || colon == start) return colon;
  const char* end = skip_ncname(colon + 1);
  if (end == colon + 1) return colon;
  prefix_end = colon;
  return end;
}

inline const char* skip_qname(const char* start) {
  const char* prefix_end = nullptr;
  return skip_qname(start, prefix_end);
}

// Passes over line feeds and printable ASCII, up to a "<" or one of the two other stops.
inline const char* skip_plain(const char* p, char stop, char other_stop) {
#ifdef __SSE2__
  for (;; p += sizeof(__m128i)) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    // The comparison is signed, so it also finds the bytes beyond ASCII.
    const __m128i unprintable = _mm_cmplt_epi8(bytes, _mm_set1_epi8(' '));
    const __m128i stops = _mm_or_si128(_mm_or_si128(is(stop), is(other_stop)), is('<'));
    const unsigned found =
        _mm_movemask_epi8(_mm_or_si128(stops, _mm_andnot_si128(is('\n'), unprintable)));
    if (found != 0) return p + std::countr_zero(found);
  }
#else
  while (is_ascii(*p) && (*p >= ' ' || *p == '\n') && *p != '<' && *p != stop && *p != other_stop)
    ++p;
  return p;
#endif
}

}  // namespace korvu::xml_characters
