/*
 * Decides whether the items of a sequence match a sequence type. The constructor of type_test
 * splits the type into occurrence bounds and a kind, and gives the kind a number. all_fit then
 * asks the sequence which items have not yet passed under that number, and all_items_fit sends
 * those to the overload of fits for the kind. Kinds that refer to the schema throw Prototype_Error
 * where they would have to judge an item. variable_type wraps a test and drops it when it could
 * refuse nothing.
 */
#include "evaluation/type_test.hpp"

#include <string>
#include <unordered_map>

#include "datamodel/serialization.hpp"
#include "foundations/error.hpp"
#include "foundations/syntax/print_types.hpp"
#include "types/algebra/typeutil.hpp"

namespace korvu {
namespace {

[[noreturn]] void throw_unsupported(const std::string& kind) {
  throw error::query(error::Prototype_Error, kind + " not supported in SequenceType");
}

// Without a wanted name every name fits; a wanted name that is not resolved fits none.
template <name_role Role>
bool name_fits(resolved_symbol<Role> name, const std::optional<symbol<Role>>& wanted) {
  return !wanted || (wanted->is_resolved() && name.subtag(wanted->resolved()));
}

// No item fits, so only a run of no items passes here. The count is checked apart, in of_type.
bool fits(const item&, const Empty&) { return false; }
bool fits(const item& tested, const Atomic&) { return tested.is_atomic(); }
bool fits(const item& tested, const AtomicTypeRef& kind) { return tested.is(kind.type); }
bool fits(const item& tested, const TextKind&) { return tested.is(TextNode); }
bool fits(const item& tested, const DocumentKind&) { return tested.is(DocumentNode); }

bool fits(const item& tested, const Numeric&) {
  return tested.is_atomic() && datatypes::is_numeric(tested.get_atomic().type());
}

bool fits(const item& tested, const Node&) {
  if (!tested.is_node()) return false;
  const node held = tested.get_node();
  // This counts as a use of a constructed element, which takes its place in document order. A
  // deleted node passes, so that a path can still climb from it to its living parent.
  if (held.kind() == ElementNode && held.is_alive()) held.id();
  return held.kind() != NamespaceNode;
}

bool fits(const item& tested, const AttributeKind& kind) {
  return tested.is(AttributeNode) && name_fits(tested.get_node().attribute_name(), kind.name);
}

bool fits(const item& tested, const ElementKind& kind) {
  return tested.is(ElementNode) && name_fits(tested.get_node().element_name(), kind.name);
}

// Reached only through a direct of_type, because dynamic_type_check returns early when a type
// reference meets items.
bool fits(const item&, const TypeRef& kind) {
  throw_unsupported("Type references (" + kind.name.string() + ")");
}

// Only a document node raises the error; anything else is a plain misfit, whatever the document's
// type says.
bool fits(const item& tested, const DocumentOfType&) {
  if (tested.is(DocumentNode)) throw_unsupported("document of type");
  return false;
}

bool fits(const item&, const ElementOfType&) { throw_unsupported("element of type"); }
bool fits(const item&, const ElementOfAtomicType&) { throw_unsupported("element of base type"); }

// Goes on after a misfit, because a later item may still raise an error.
template <typename Kind>
bool each_fits(std::span<const item> items, const Kind& kind) {
  bool all = true;
  for (const item& tested : items) all &= fits(tested, kind);
  return all;
}

// Not even looking keeps count($s) and item-at($s, $i) independent of the length of $s.
bool each_fits(std::span<const item>, const Item&) { return true; }

// The same number for the same kind of item, however many are allowed. The sequence keeps 0 for
// its own test.
std::uint32_t number_of_kind(const datatype& type) {
  // One table for the whole process, since a sequence keeps the number between tests by different
  // type_test objects.
  static std::unordered_map<std::string, std::uint32_t> numbers;
  const std::string kind = bprintf(print::print_datatype, datatype{type.kind});
  // The size is read before the insertion, so the first kind gets 1 and the second 2. A kind
  // already present keeps its number.
  return numbers.try_emplace(kind, numbers.size() + 1).first->second;
}

}  // namespace

type_test::type_test(const datatype& type) : type_(type), kind_number_(number_of_kind(type)) {
  const factored_datatype factored = typeutil::factor_datatype(type);
  occurs_ = {factored.min, factored.max};
  if (const auto* named = std::get_if<AtomicTypeRef>(&type.kind)) atomic_kind_ = named->type;
}

// With items, a type reference is taken on trust, so only the empty sequence can fail it, and
// allows_count(0) settles that. For Item only the count can fail: item()+ still refuses the empty
// sequence, so its test must stay.
bool type_test::declares_nothing() const {
  if (std::holds_alternative<TypeRef>(type_.kind)) return allows_count(0);
  return std::holds_alternative<Item>(type_.kind) && occurs_ == occurrence::star;
}

// For Item the non-template each_fits wins over the template, so no item is visited.
bool type_test::all_items_fit(std::span<const item> items) const {
  return std::visit([&](const auto& kind) { return each_fits(items, kind); }, type_.kind);
}

// Requires start to be at most items.size(), because the subtraction is unsigned and would wrap to
// a huge count.
bool type_test::all_fit(const sequence& items, std::size_t start) const {
  if (items.size() - start < 2 || std::holds_alternative<Item>(type_.kind)) {
    return all_items_fit(items.from(start));
  }
  const auto [before, after] = items.not_yet_passed(kind_number_, start);
  const bool all = all_items_fit(before) && all_items_fit(after);
  // Recorded only once both sides have passed. A mark left by a failed test would let a later one
  // skip items that do not fit.
  if (all) items.passed(kind_number_, start);
  return all;
}

void type_test::throw_mismatch(const finfo& location, std::span<const item> items) const {
  throw error::query(error::Type_Error, location,
                     "Type declaration failed.  Type of value:\n" +
                         datamodel::serialize_in_result("    ", sequence(items)) +
                         "\n does not match type:\n" + bprintf(print::print_datatype, type_) +
                         ".\n\n");
}

variable_type::variable_type(const std::optional<datatype>& type, const finfo& location)
    : location_(location) {
  // emplace returns the new test, which is asked at once and dropped if it accepts every value. A
  // variable declared item()* then costs no more to check than one with no type.
  if (type && test_.emplace(*type).declares_nothing()) test_.reset();
}

}  // namespace korvu
