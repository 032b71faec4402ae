/*
 * Types a path step in two stages: eval_axis_type turns the context type into what the axis
 * reaches, and eval_node_test_type then drops or narrows units of that result. Most of the work is
 * a function from one unit to its replacement, handed to apply_to_unit_types, which rebuilds the
 * type around the replacements. The attribute and child axes both start from child_prime_type,
 * where attributes and children are still mixed, and differ in the filter that follows. No state
 * is kept between calls.
 */
#include "types/typing/step_typing.hpp"

#include <algorithm>
#include <optional>

#include "foundations/conf.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/syntax/print_types.hpp"
#include "types/algebra/content_models.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/algebra/simplification.hpp"
#include "types/algebra/typeutil.hpp"

namespace korvu::tpath {
namespace {

using schemautil::apply_to_unit_types;
using unit_filter = model_ptr (*)(const model_ptr&);

model_ptr filter_units(const schema& types, unit_filter filter, const model_ptr& type) {
  return apply_to_unit_types(
      types, [&](const model_ptr& unit) { return filter(unit); }, type);
}

// A refused unit becomes the empty sequence and not none, so its neighbours in a sequence survive:
// text() over (element a, text) leaves ((), text).
model_ptr kept_if(bool passes, const model_ptr& unit) {
  return passes ? unit : typeutil::empty_sequence_type();
}

error::query no_content_type(const model_ptr& unit) {
  return error::query(error::Internal_Error, "Content type accessor not supported on type:\n" +
                                                 bprintf(print::print_model, unit));
}

// An element with simple content, say xs:integer, has a text node as its child, so the atomic type
// is replaced before child axes see it.
model_ptr turn_atomic_to_text(const model_ptr& unit) {
  return unit->is<AtomicModel>() ? fmkmodel(TextModel{}, unit->loc) : unit;
}

// child_unit_type has by now turned an element's atomic content into text. Dropping everything but
// text and elements is what removes the attributes that child_prime_type brings along.
model_ptr select_text_or_element(const model_ptr& unit) {
  if (unit->is<AtomicModel>()) {
    throw error::query(error::Internal_Error,
                       "Should not contain an atomic type when typing an XPath axis");
  }
  return kept_if(unit->is<TextModel>() || unit->is<LocalElement>(), unit);
}

model_ptr select_base(const model_ptr& unit) {
  if (unit->is<AtomicModel>()) throw no_content_type(unit);
  return kept_if(unit->is<TextModel>(), unit);
}

// Elements and documents are handled before the general is_unit test, which stands for units
// without children. Whatever is left is not a unit and is reported as a static error at its own
// location.
model_ptr child_unit_type(const schema& types, const model_ptr& unit) {
  if (const auto* element = unit->as<LocalElement>()) {
    return filter_units(types, turn_atomic_to_text, element->content);
  }
  if (const auto* document = unit->as<DocumentModel>()) return document->content;
  if (schemautil::is_unit(unit)) return typeutil::empty_sequence_type();
  throw error::query(
      error::Static_Type_Error, unit->loc,
      "Accessor children not supported on type:\n" + bprintf(print::print_model, unit));
}

// Hands its argument back, so that it can be wrapped around any stage of a computation; it prints
// only when debugging is on.
model_ptr traced(const model_ptr& type) {
  if (conf::settings().debug_on) {
    formatter& out = *formatter::standard_output();
    out.print("@?%a", with(print::print_model, type));
  }
  return type;
}

model_ptr child_type(const schema& types, const model_ptr& context) {
  return traced(filter_units(types, select_text_or_element, child_prime_type(types, context)));
}

// The names that two name patterns both cover, as one pattern; nothing if they share none.
std::optional<rqname> common_names(const rqname& a, const rqname& b) {
  // A wildcard on either side agrees with anything, and the more specific part is kept: *:a and
  // p:* give p:a, while p:a and q:a give nothing.
  if (!a.uri.is_wildcard && !b.uri.is_wildcard && a.uri.text != b.uri.text) return std::nullopt;
  if (a.local != "*" && b.local != "*" && a.local != b.local) return std::nullopt;
  return rqname{a.uri.is_wildcard ? b.uri : a.uri, a.local == "*" ? b.local : a.local};
}

// Keeps the units that may bear a name that the test accepts, and narrows each to those names:
// element * becomes element a under the test a, and element p:a stays as it is under p:*.
template <typename Local, typename Symbol>
model_ptr filter_by_name(const schema& types, const rqname& tested, const model_ptr& reached) {
  Symbol::intern(DefaultElementPrefix, tested);  // records the namespace for output
  const bool any_name = tested == namespaces::wildcard_rqname();
  const auto narrow = [&](const model_ptr& unit) {
    const auto* local = unit->as<Local>();
    // Under the test * a unit of the right kind passes untouched, even with an unresolved name.
    // Under any other test an unresolved name cannot be compared, and the unit is dropped.
    if (!local || any_name) return kept_if(local != nullptr, unit);
    if (!local->name.is_resolved()) return typeutil::empty_sequence_type();
    const rqname& own = local->name.resolved().name();
    const std::optional<rqname> common = common_names(tested, own);
    if (!common) return typeutil::empty_sequence_type();
    if (*common == own) return unit;
    // The name is changed on a copy, because the unit itself is reached through a const pointer
    // and may be part of other types. Content and location carry over.
    Local narrowed = *local;
    narrowed.name = Symbol::intern(DefaultElementPrefix, *common);
    return fmkmodel(std::move(narrowed), unit->loc);
  };
  return apply_to_unit_types(types, narrow, reached);
}

// The axis decides what a bare name means: a selects attributes on the attribute axis and elements
// on the child axis.
model_ptr name_test_type(const schema& types, axis direction, const rqname& tested,
                         const model_ptr& reached) {
  switch (principal_node_kind(direction)) {
    case AttributeNode: return filter_by_name<LocalAttribute, rattr_symbol>(types, tested, reached);
    case ElementNode: return filter_by_name<LocalElement, relem_symbol>(types, tested, reached);
    default:
      throw error::query(error::Prototype_Error,
                         "In typing: name tests on namespaces not yet supported");
  }
}

// No type stands for comments or processing instructions.
model_ptr kind_test_type(const schema& types, const KindTest& test, const model_ptr& reached) {
  if (test.kind == KindTest::text) return filter_units(types, select_base, reached);
  // node() lets the reached type through whole, without visiting its units; kinds other than text
  // and node give the empty sequence.
  return kept_if(test.kind == KindTest::node, reached);
}

// Asks for equality, not for a match of patterns: a unit named * does not bear the name a.
template <typename Local>
bool bears_name(const model_ptr& unit, const rqname& name) {
  const auto* local = unit->as<Local>();
  return local && local->name.is_resolved() && local->name.resolved().name() == name;
}

// A removed unit becomes none here, unlike in kept_if, so taking a branch out of a choice does not
// add the empty sequence as a possibility. The result is simplified afterwards to clear away what
// the replacement left.
model_ptr keep_units(const schema& types, bool atomic, const model_ptr& type) {
  const auto keep = [&](const model_ptr& unit) {
    return unit->is<AtomicModel>() == atomic ? unit : typeutil::empty_choice_type();
  };
  model_ptr kept;
  try {
    kept = apply_to_unit_types(types, keep, type);
  } catch (const error::query&) {
    throw error::query(error::Internal_Error,
                       "Error processing content model: " + bprintf(print::print_model, type));
  }
  return simplification::rec_simplify_ty(types, kept);
}

}  // namespace

model_ptr eval_axis_type(const typing_env& env, axis direction, const model_ptr& context) {
  const schema& types = env.schemaenv();
  switch (direction) {
    case axis::ancestor:
    case axis::ancestor_or_self: return typeutil::document_or_element_plus_type();
    case axis::attribute:
      return filter_units(types, schemautil::only_attribute_model,
                          child_prime_type(types, context));
    case axis::child: return child_type(types, traced(context));
    case axis::descendant:
      return traced(typeutil::recfactor(types, traced(child_type(types, traced(context)))));
    // Differs from descendant in its starting point alone: recfactor is applied to the context
    // itself and not to its children.
    case axis::descendant_or_self: return traced(typeutil::recfactor(types, traced(context)));
    // A type tells what a node contains, not what contains it, so the context is not consulted.
    case axis::parent: return typeutil::document_or_element_type();
    case axis::self: return context;
    case axis::namespace_: break;
  }
  throw error::query(error::Prototype_Error, "Typing for namespace axis not implemented");
}

model_ptr eval_node_test_type(const typing_env& env, axis direction, const cnode_test& test,
                              const model_ptr& reached) {
  const schema& types = env.schemaenv();
  return match(
      test, [&](const KindTest& kind) { return kind_test_type(types, kind, reached); },
      [&](const NameTest<rqname>& named) {
        return name_test_type(types, direction, named.name, reached);
      });
}

bool allows_every_match(const schema& types, const cnode_test& test, const model_ptr& type) {
  const factored_units factored = typeutil::factor_with_units(types, type);
  // The type must run from zero to unbounded: a type that factors into element a, 0 to unbounded,
  // can qualify for the test a, but with a minimum of 1 it cannot.
  if (factored.min != 0 || !factored.max.is_unbounded()) return false;
  const auto* named = std::get_if<NameTest<rqname>>(&test);
  // One fitting unit is enough. No axis is passed in, so a name is tried against both elements and
  // attributes; of the kind tests, text() is the one that can succeed.
  return std::any_of(factored.units.begin(), factored.units.end(), [&](const model_ptr& unit) {
    if (!named) return std::get<KindTest>(test).kind == KindTest::text && unit->is<TextModel>();
    return bears_name<LocalElement>(unit, named->name) ||
           bears_name<LocalAttribute>(unit, named->name);
  });
}

model_ptr child_prime_type(const schema& types, const model_ptr& type) {
  return apply_to_unit_types(
      types, [&](const model_ptr& unit) { return child_unit_type(types, unit); }, type);
}

// Unlike child_unit_type, this leaves atomic content atomic: an element declared as xs:integer
// gives xs:integer here and text there. It also opens attributes, which have content but no
// children.
model_ptr content_type(const model_ptr& unit) {
  if (const auto* attribute = unit->as<LocalAttribute>()) return attribute->content;
  if (const auto* element = unit->as<LocalElement>()) return element->content;
  if (const auto* document = unit->as<DocumentModel>()) return document->content;
  if (unit->is<TextModel>() || unit->is<AtomicModel>()) return typeutil::empty_sequence_type();
  throw no_content_type(unit);
}

model_ptr remove_atomic_types(const schema& types, const model_ptr& type) {
  return keep_units(types, false, type);
}

model_ptr remove_non_atomic_types(const schema& types, const model_ptr& type) {
  return keep_units(types, true, type);
}

model_ptr remove_attributes(const schema& types, const model_ptr& type) {
  return simplification::rec_simplify_ty(types, schemautil::extract_content_model(types, type));
}

}  // namespace korvu::tpath
