/*
 * Narrows a unit label to the symbol type of its kind, and compares and prints labels on top of
 * that. The casts share one checked helper, which throws when the kinds differ. Both subtag and
 * label_string switch on the kind first, so that each cast they make matches the label.
 */
#include "foundations/names/unit_symbol.hpp"

#include "foundations/error.hpp"

namespace korvu {
namespace {

std::uint32_t id_as(unit_symbol label, label_kind kind, const char* noun) {
  if (label.kind == kind) return label.id;
  throw error::query(error::Internal_Error,
                     std::string("Casting an non ") + noun + " symbol to " + noun + " symbol");
}

}  // namespace

relem_symbol unit_symbol::relem() const { return {id_as(*this, label_kind::element, "element")}; }

rattr_symbol unit_symbol::rattr() const {
  return {id_as(*this, label_kind::attribute, "attribute")};
}

simple_symbol unit_symbol::simple() const { return {id_as(*this, label_kind::simple, "simple")}; }

ns_symbol unit_symbol::ns() const { return {id_as(*this, label_kind::ns, "namespace")}; }

anon_symbol unit_symbol::anon() const { return {id_as(*this, label_kind::anon, "anonymous")}; }

bool unit_symbol::equaltag(unit_symbol other) const {
  // Testing this side's kind is enough, since == compares the kinds as well.
  return kind != label_kind::tuple && *this == other;
}

bool unit_symbol::subtag(unit_symbol pattern) const {
  // Past this test both kinds agree, so casting the pattern below does not throw.
  if (kind != pattern.kind) return false;
  switch (kind) {
    case label_kind::element: return relem().subtag(pattern.relem());
    case label_kind::attribute: return rattr().subtag(pattern.rattr());
    // The wildcard works one way: xsd_anyscalar as the pattern takes every simple label, but as
    // this label it fits only itself.
    case label_kind::simple: return id == pattern.id || pattern.simple() == sym::xsd_anyscalar;
    // A tuple label ends here and fits no pattern, not even another tuple.
    default: return equaltag(pattern);
  }
}

std::string unit_symbol::label_string() const {
  switch (kind) {
    case label_kind::tuple: return "tuple";
    case label_kind::document: return "document";
    case label_kind::text: return "text";
    case label_kind::element: return "element " + relem().string();
    case label_kind::attribute: return "attribute " + rattr().string();
    case label_kind::simple: return simple().string();
    case label_kind::ns: return ns().string();
    case label_kind::anon: break;
  }
  return anon().string();
}

}  // namespace korvu
