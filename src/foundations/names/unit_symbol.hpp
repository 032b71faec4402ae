// The label of a unit type or of an item: what kind of thing it is, and its name.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "foundations/names/symbols.hpp"

namespace korvu {

enum class label_kind : std::uint8_t {
  tuple,
  document,
  text,
  element,
  attribute,
  simple,
  ns,
  anon
};

struct unit_symbol {
  label_kind kind;
  std::uint32_t id = 0;  // in the pool that goes with the kind

  static unit_symbol of(relem_symbol name) { return {label_kind::element, name.id}; }
  static unit_symbol of(rattr_symbol name) { return {label_kind::attribute, name.id}; }
  static unit_symbol of(simple_symbol name) { return {label_kind::simple, name.id}; }

  // Each throws Internal_Error for a label of another kind.
  relem_symbol relem() const;
  rattr_symbol rattr() const;
  simple_symbol simple() const;
  ns_symbol ns() const;
  anon_symbol anon() const;

  // Unlike ==, this holds the tuple label equal to nothing.
  bool equaltag(unit_symbol other) const;
  // Whether this label fits `pattern`, which may hold wildcards.
  bool subtag(unit_symbol pattern) const;
  std::string label_string() const;

  auto operator<=>(const unit_symbol&) const = default;
};

}  // namespace korvu

template <>
struct std::hash<korvu::unit_symbol> {
  std::size_t operator()(korvu::unit_symbol label) const {
    return korvu::hash_of(label.kind, label.id);
  }
};
