// Sequence types: a kind of item and how many of them.
#pragma once

#include <optional>
#include <variant>

#include "foundations/finfo.hpp"
#include "foundations/names/symbols.hpp"
#include "foundations/occurrence.hpp"
#include "foundations/values/atomic_type.hpp"

namespace korvu {

// clang-format off
struct Node {};
struct Item {};
struct Atomic {};
struct Numeric {};
struct TextKind {};
struct Empty {};
struct AttributeKind { std::optional<attr_symbol> name; };
struct ElementKind { std::optional<elem_symbol> name; };
struct TypeRef { group_symbol name; };
struct AtomicTypeRef { atomic_type type; };
struct DocumentKind { std::optional<elem_symbol> root; };
struct DocumentOfType { group_symbol name; };
struct ElementOfType { group_symbol name; };
struct ElementOfAtomicType { atomic_type type; };
// clang-format on

using datatype_kind =
    std::variant<Node, Item, Atomic, Numeric, TextKind, Empty, AttributeKind, ElementKind, TypeRef,
                 AtomicTypeRef, DocumentKind, DocumentOfType, ElementOfType, ElementOfAtomicType>;

// False for a named type, whatever it stands for.
inline bool holds_only_atomic_values(const datatype_kind& kind) {
  return std::holds_alternative<AtomicTypeRef>(kind) || std::holds_alternative<Atomic>(kind) ||
         std::holds_alternative<Numeric>(kind) || std::holds_alternative<Empty>(kind);
}

struct datatype {
  datatype_kind kind;
  std::optional<occurrence_range> occurs = {};  // absent: exactly one
  finfo loc = {};
};

// What a typeswitch case accepts.
struct pattern {
  std::optional<datatype> type;  // absent: the default case
  finfo loc = {};
};

}  // namespace korvu
