// Type expressions: regular expressions over nodes and atomic values, and their declarations.
#pragma once

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include "foundations/names/symbols.hpp"
#include "foundations/occurrence.hpp"
#include "foundations/syntax/tree_node.hpp"
#include "foundations/values/atomic_type.hpp"

namespace korvu {

struct model;
using model_ptr = ref<const model>;

// The content of an element or an attribute. It is always an anonymous type, so it is its model.
using typed_model = model_ptr;

struct derivation {
  enum { Restriction, Extension } method;
  uqname base;

  bool operator==(const derivation&) const = default;
};

struct tuple_field_model {
  uqname name;
  model_ptr type;
};

// clang-format off
struct EmptyModel {};  // the empty sequence
struct NoneModel {};   // no value at all
struct TextModel {};
struct AttributeRef { attr_symbol name; };
struct LocalAttribute { attr_symbol name; typed_model content; };
struct ElementRef { elem_symbol name; };
struct LocalElement { elem_symbol name; std::optional<derivation> derived; typed_model content; };
struct TypeRefModel { group_symbol name; };
struct Occurrence { model_ptr body; occurrence_bound min; occurrence_bound max; };
struct SequenceModel { model_ptr left; model_ptr right; };
struct ChoiceModel { model_ptr left; model_ptr right; };
struct InterleaveModel { model_ptr left; model_ptr right; };
struct AtomicModel { atomic_type type; };
struct DocumentModel { model_ptr content; };
struct TupleModel { std::vector<tuple_field_model> fields; };
// clang-format on

using model_desc =
    std::variant<EmptyModel, NoneModel, TextModel, AttributeRef, LocalAttribute, ElementRef,
                 LocalElement, TypeRefModel, Occurrence, SequenceModel, ChoiceModel,
                 InterleaveModel, AtomicModel, DocumentModel, TupleModel>;

struct model : tree_node<model_desc> {
  using tree_node::tree_node;

  mutable std::size_t structure_hash = 0;  // 0 until it is first asked for
};

model_ptr fmkmodel(model_desc desc, const finfo& loc = bogus_finfo);

// clang-format off
struct DefineAttribute { attr_symbol name; typed_model content; };
struct DefineElement { elem_symbol name; typed_model content; };
struct DefineType { group_symbol name; model_ptr definition; };
// clang-format on

struct sort_decl {
  std::variant<DefineAttribute, DefineElement, DefineType> desc;
  finfo loc;
};

}  // namespace korvu
