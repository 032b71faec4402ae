// The run-time test of a value against a sequence type. Nothing is promoted or cast.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "datamodel/item.hpp"
#include "foundations/syntax/datatype.hpp"

namespace korvu {

class type_test {
 public:
  explicit type_test(const datatype& type);

  // The one atomic type that the items must have, if the sequence type names one.
  std::optional<atomic_type> atomic_kind() const { return atomic_kind_; }
  bool allows_count(std::size_t count) const {
    return occurs_.allows(static_cast<std::int64_t>(count));
  }

  // Throws Prototype_Error when an item meets a kind that refers to the schema.
  bool of_type(std::span<const item> items) const {
    if (atomic_kind_ && items.size() == 1) return items[0].is(*atomic_kind_) && allows_count(1);
    return all_fit(items) && allows_count(items.size());
  }

  // The test of a declared type, which takes a type reference on trust. Throws Type_Error.
  void dynamic_type_check(const finfo& location, std::span<const item> items) const {
    if (!items.empty() && std::holds_alternative<TypeRef>(type_.kind)) return;
    if (!of_type(items)) throw_mismatch(location, items);
  }
  // Whether dynamic_type_check accepts every value.
  bool declares_nothing() const;

 private:
  bool all_fit(std::span<const item> items) const;
  [[noreturn]] void throw_mismatch(const finfo& location, std::span<const item> items) const;

  datatype type_;
  occurrence_range occurs_ = occurrence::one;
  std::optional<atomic_type> atomic_kind_;
};

// The type with which a variable is declared, if it has one.
class variable_type {
 public:
  variable_type(const std::optional<datatype>& type, const finfo& location);

  bool accepts_everything() const { return !test_; }
  void check(std::span<const item> items) const {
    if (test_) test_->dynamic_type_check(location_, items);
  }

 private:
  std::optional<type_test> test_;
  finfo location_;
};

}  // namespace korvu
