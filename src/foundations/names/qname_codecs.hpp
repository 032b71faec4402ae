// How qualified names, prefixes and URIs are written into a name pool.
//
// A kind or a flag takes the first byte. Of two strings, the first is preceded by its length, so
// that no text can be mistaken for another pair; the last runs to the end.
#pragma once

#include "foundations/names/pool.hpp"
#include "foundations/names/qname.hpp"

namespace korvu {
namespace qname_bytes {

inline void put_length(std::string& out, std::size_t length) {
  for (; length >= 0x80; length >>= 7) out += static_cast<char>(0x80 | (length & 0x7f));
  out += static_cast<char>(length);
}

// Reads a length and what it counts off the front of `bytes`.
inline std::string_view take_counted(std::string_view& bytes) {
  std::size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes.front());
    bytes.remove_prefix(1);
    length |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if (byte < 0x80) break;
  }
  const std::string_view counted = bytes.substr(0, length);
  bytes.remove_prefix(length);
  return counted;
}

}  // namespace qname_bytes

template <>
struct name_codec<namespace_prefix> {
  static void encode(std::string& out, const namespace_prefix& prefix) {
    out += static_cast<char>(prefix.kind);
    out += prefix.name;
  }
  static namespace_prefix decode(std::string_view bytes) {
    const auto kind = static_cast<prefix_kind>(bytes.front());
    return kind == Prefix ? namespace_prefix(bytes.substr(1)) : namespace_prefix(kind);
  }
};

template <>
struct name_codec<namespace_uri> {
  static void encode(std::string& out, const namespace_uri& uri) {
    out += static_cast<char>(uri.is_wildcard);
    out += uri.text;
  }
  static namespace_uri decode(std::string_view bytes) {
    return bytes.front() ? namespace_uri::wildcard() : namespace_uri(bytes.substr(1));
  }
};

template <>
struct name_codec<uqname> {
  static void encode(std::string& out, const uqname_view& name) {
    out += static_cast<char>(name.kind);
    if (name.kind == Prefix) qname_bytes::put_length(out, name.prefix.size());
    out += name.prefix;
    out += name.local;
  }
  static void encode(std::string& out, const uqname& name) { encode(out, view_of(name)); }
  static uqname_view view(std::string_view bytes) {
    const auto kind = static_cast<prefix_kind>(bytes.front());
    bytes.remove_prefix(1);
    const std::string_view prefix = kind == Prefix ? qname_bytes::take_counted(bytes) : "";
    return {kind, prefix, bytes};
  }
  static uqname decode(std::string_view bytes) { return owned(view(bytes)); }
};

template <>
struct name_codec<rqname> {
  static void encode(std::string& out, const namespace_uri& uri, std::string_view local) {
    out += static_cast<char>(uri.is_wildcard);
    qname_bytes::put_length(out, uri.text.size());
    out += uri.text;
    out += local;
  }
  static void encode(std::string& out, const rqname& name) { encode(out, name.uri, name.local); }
  static rqname decode(std::string_view bytes) {
    const bool is_wildcard = bytes.front();
    bytes.remove_prefix(1);
    const std::string_view uri = qname_bytes::take_counted(bytes);
    return {is_wildcard ? namespace_uri::wildcard() : namespace_uri(uri), std::string(bytes)};
  }
};

}  // namespace korvu
