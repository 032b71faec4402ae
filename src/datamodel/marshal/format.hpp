// The format of a saved value.
//
//   file   = signature, count, tree*, value, checksum of all that precedes it
//   tree   = node
//   node   = kind, and then for
//              a document:   URI, node*, end mark
//              an element:   name, count, declaration*, count, atomic*, node*, end mark
//              an attribute: name, text, count, atomic*
//              a processing instruction or a namespace node: text, text
//              any other node: text
//   value  = count, item*
//   item   = atomic | node tag, tree number, index | tuple tag, count, (field name, value)*
//   atomic = type, payload
//   declaration = prefix text, URI text: a namespace declaration that the element had
//
// A number is eight bytes, lowest first, and a text is its length and its bytes. Trees stand in
// document order, without their deleted nodes. A file of the first version has no declarations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundations/values/atomic_type.hpp"

namespace korvu::marshal {

inline constexpr std::string_view file_suffix = ".dm.marshal";
inline constexpr std::string_view signature = "korvu value 2\n";
inline constexpr std::string_view first_signature = "korvu value 1\n";

inline constexpr std::size_t number_size = 8;
inline constexpr std::uint8_t end_mark = 0xff;
inline constexpr std::uint8_t node_tag = atomic_type_count;
inline constexpr std::uint8_t tuple_tag = atomic_type_count + 1;

// FNV-1a.
constexpr std::uint64_t checksum(std::string_view bytes) {
  std::uint64_t sum = 0xcbf29ce484222325;
  for (const char byte : bytes) sum = (sum ^ static_cast<std::uint8_t>(byte)) * 0x100000001b3;
  return sum;
}

}  // namespace korvu::marshal
