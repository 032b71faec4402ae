// The run-time test of a value against a sequence type. Nothing is promoted or cast.
//
// Tests of one kind of item share a number, under which a sequence remembers the run that passed
// last (see `sequence::passed`). A recursion that checks its growing result, or an argument that
// grows by an item at each level, then looks at each item once.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "datamodel/sequence.hpp"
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

  // Of the items from `start` on. Throws Prototype_Error when an item meets a kind that refers to
  // the schema.
  bool of_type(const sequence& items, std::size_t start = 0) const {
    const std::size_t size = items.size() - start;
    if (atomic_kind_ && size == 1) return items[start].is(*atomic_kind_) && allows_count(1);
    return all_fit(items, start) && allows_count(size);
  }

  // The test of a declared type, which takes a type reference on trust. Throws Type_Error.
  void dynamic_type_check(const finfo& location, const sequence& items,
                          std::size_t start = 0) const {
    if (items.size() > start && std::holds_alternative<TypeRef>(type_.kind)) return;
    if (!of_type(items, start)) throw_mismatch(location, items.from(start));
  }
  // Whether dynamic_type_check accepts every value.
  bool declares_nothing() const;

 private:
  bool all_fit(const sequence& items, std::size_t start) const;
  bool all_items_fit(std::span<const item> items) const;
  [[noreturn]] void throw_mismatch(const finfo& location, std::span<const item> items) const;

  datatype type_;
  occurrence_range occurs_ = occurrence::one;
  std::optional<atomic_type> atomic_kind_;
  std::uint32_t kind_number_;
};

// The type with which a variable is declared, if it has one.
class variable_type {
 public:
  variable_type(const std::optional<datatype>& type, const finfo& location);

  bool accepts_everything() const { return !test_; }
  void check(const sequence& items, std::size_t start = 0) const {
    if (test_) test_->dynamic_type_check(location_, items, start);
  }

 private:
  std::optional<type_test> test_;
  finfo location_;
};

}  // namespace korvu
