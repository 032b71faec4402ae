/*
 * Computes which part of an input type a sequence type test can select, and whether a list of
 * tests covers an input type. small_type intersects the occurrence ranges and passes the units of
 * the factored input one by one to small_type_unit, which answers with the unit, a narrowed form
 * of it, or null for no overlap; the parts that remain are joined into one type. The coverage
 * functions instead map the tests to types and ask for subtyping through includes, which turns one
 * kind of failure into a plain no.
 */
#include "types/typing/commontype.hpp"

#include <algorithm>
#include <functional>

#include "foundations/overloaded.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/schema/sequence_types.hpp"

namespace korvu::commontype {
namespace {

model_ptr kept_if(bool matches, const model_ptr& unit) { return matches ? unit : nullptr; }

// Of an element or attribute type, the part that bears the wanted name. A wildcard may bear it.
template <typename Reference, typename Local, typename Symbol>
model_ptr named_part(const schema& types, const model_ptr& unit,
                     const std::optional<Symbol>& wanted) {
  const auto* reference = unit->as<Reference>();
  const auto* local = unit->as<Local>();
  if (!reference && !local) return nullptr;
  // A test without a name takes any element or attribute of its kind, so the unit stays whole.
  if (!wanted) return unit;

  const Symbol name = reference ? reference->name : local->name;
  if (!name.is_resolved() || !wanted->is_resolved()) return nullptr;
  // Either name may be the wider one, so both directions are tried: a wildcard unit can bear the
  // wanted name, and a named unit can satisfy a wanted wildcard.
  if (!name.resolved().subtag(wanted->resolved()) && !wanted->resolved().subtag(name.resolved())) {
    return nullptr;
  }
  const model_ptr declared = fmkmodel(Reference{*wanted});
  // Keeps the more precise of the two: a unit that already fits stays as it is, while a wildcard
  // unit tested for one name shrinks to a reference to that name.
  return typeutil::is_subtype_of(types, unit, declared) ? unit : declared;
}

model_ptr document_part(const schema& types, const model_ptr& unit, const DocumentKind& wanted) {
  const auto* document = unit->as<DocumentModel>();
  if (!document) return nullptr;
  if (!wanted.root) return unit;
  const model_ptr root = fmkmodel(ElementRef{*wanted.root});
  // Content that is not shown to fit the root does not rule the document out; the part is then a
  // document that holds just the wanted root.
  if (typeutil::is_subtype_of(types, document->content, root)) return unit;
  return fmkmodel(DocumentModel{root});
}

template <typename... Kinds>
bool has_units_of(const schema& types, const model_ptr& type) {
  const std::vector<model_ptr> units = typeutil::factor_with_units(types, type).units;
  // True only if each of the kinds occurs among the units: a type of documents and text alone
  // fails a test for documents, elements and text.
  return (std::any_of(units.begin(), units.end(), std::mem_fn(&model::is<Kinds>)) && ...);
}

// Being noreturn lets the handlers that call it promise a model_ptr without returning one.
[[noreturn]] void refuse(const std::string& what) {
  throw error::query(error::Prototype_Error, "typing: " + what + " not supported in SequenceType");
}

}  // namespace

model_ptr small_type_unit(const typing_env& env, const model_ptr& unit, const datatype_kind& kind) {
  const schema& types = env.schemaenv();
  const auto* atomic = unit->as<AtomicModel>();
  return match(
      kind, [&](const Item&) { return unit; }, [&](const Node&) { return kept_if(!atomic, unit); },
      [&](const Atomic&) { return kept_if(atomic != nullptr, unit); },
      [&](const Numeric&) { return kept_if(atomic && datatypes::is_numeric(atomic->type), unit); },
      [&](const AtomicTypeRef& wanted) {
        // An atomic unit is kept whole or dropped, never narrowed to the wanted type as elements
        // and attributes are.
        return kept_if(atomic && datatypes::atomic_type_subsumes(atomic->type, wanted.type), unit);
      },
      [&](const TextKind&) { return kept_if(unit->is<TextModel>(), unit); },
      [&](const Empty&) { return kept_if(unit->is<EmptyModel>(), unit); },
      [&](const AttributeKind& wanted) {
        return named_part<AttributeRef, LocalAttribute>(types, unit, wanted.name);
      },
      [&](const ElementKind& wanted) {
        return named_part<ElementRef, LocalElement>(types, unit, wanted.name);
      },
      [&](const DocumentKind& wanted) { return document_part(types, unit, wanted); },
      [&](const DocumentOfType&) -> model_ptr {
        // Units that are not documents simply fail to match, so the error arises only once a
        // document meets this test. The kinds refused below throw for whatever unit they are
        // given.
        if (!unit->is<DocumentModel>()) return nullptr;
        throw error::query(error::Internal_Error, "document of type not supported in SequenceType");
      },
      [](const TypeRef&) -> model_ptr { refuse("Type references"); },
      [](const ElementOfType&) -> model_ptr { refuse("element of type"); },
      [](const ElementOfAtomicType&) -> model_ptr { refuse("element of base type"); });
}

model_ptr small_type(const typing_env& env, const factored_units& input,
                     const factored_datatype& wanted) {
  // The ranges intersect: an input of 0 to 1 items tested for one or more gives exactly 1.
  const occurrence_bound min = std::max(input.min, wanted.min);
  const occurrence_bound max = std::min(input.max, wanted.max);
  // If zero items are allowed, () is still a possible value; otherwise no value is left at all. An
  // input of exactly one item tested for empty has min 1 and max 0, and so gives the empty choice.
  const model_ptr& without_items =
      min == 0 ? typeutil::empty_sequence_type() : typeutil::empty_choice_type();
  if (max == 0) return without_items;

  std::vector<model_ptr> parts;
  for (const model_ptr& unit : input.units) {
    model_ptr part = small_type_unit(env, unit, wanted.kind);
    // Tests for any item or any node let placeholder units through, so they are dropped here.
    if (part && !part->is<NoneModel>()) parts.push_back(std::move(part));
  }
  if (parts.empty()) return without_items;
  return fmkmodel(Occurrence{schemautil::union_types(parts), min, max});
}

bool includes(const schema& types, const model_ptr& big, const model_ptr& small) {
  try {
    return typeutil::is_subtype_of(types, small, big);
  } catch (const error::query& failure) {
    // A content model that the subtype test cannot handle counts as not included, the cautious
    // answer for callers that rely on a yes. Other errors pass through.
    if (failure.kind() != error::Non_Deterministic_Regexp) throw;
    return false;
  }
}

bool covers(const schema& types, std::span<const datatype> cases, const model_ptr& input) {
  std::vector<model_ptr> members;
  for (const datatype& tested : cases) {
    members.push_back(mapping::map_resolved_datatype_to_model(tested));
  }
  // The cases are judged together, so two that each take a part of the input can cover it between
  // them.
  return includes(types, schemautil::union_types(members), input);
}

bool certainly_covers(const schema& types, std::span<const datatype> cases,
                      const model_ptr& input) {
  // An input with all four kinds may be the type of any node, which also admits comments and
  // processing instructions that no unit shows. Lacking one of them, it cannot be that type, and
  // plain coverage is enough.
  if (!has_units_of<DocumentModel, LocalElement, LocalAttribute, TextModel>(types, input)) {
    return covers(types, cases, input);
  }
  // With the text cases left out, the text in the input can be covered only by a broader case. One
  // for any node still succeeds, while separate cases for documents, elements, attributes and text
  // no longer do, since a comment would slip past them.
  std::vector<datatype> taking_any_node;
  std::copy_if(
      cases.begin(), cases.end(), std::back_inserter(taking_any_node),
      [](const datatype& tested) { return !std::holds_alternative<TextKind>(tested.kind); });
  return covers(types, taking_any_node, input);
}

}  // namespace korvu::commontype
