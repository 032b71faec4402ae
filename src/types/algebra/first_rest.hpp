// Takes a content model apart one item at a time: which units can come first, and for each of
// them the model of what may follow. Entries come in the order of the model, duplicates included.
#pragma once

#include <vector>

#include "types/algebra/label_index.hpp"
#include "types/schema/compilation.hpp"
#include "types/schema/type_walk.hpp"

namespace korvu {

// An entry of a compiled model, whose units are groups.
struct first_rest_pair {
  unit_symbol label;
  rgroup_symbol letter;
  model_ptr rest;
};

// An entry of a model that holds its units inline.
struct first_rest_entry {
  unit_symbol label;
  typed_model content;                // as declared; null unless an element or an attribute
  std::vector<rgroup_symbol> groups;  // entered to reach the unit, innermost first
  model_ptr rest;
};

namespace schemautil {

// Whether the type matches the empty sequence.
bool empty(const schema& types, const model_ptr& type);
// Whether it matches a sequence that holds nothing but attributes.
bool empty_or_attribute(const schema& types, const model_ptr& type);

// The compiled model with every group that is not a unit replaced by its definition.
model_ptr model_normalize(const compiled_schema& types, const model_ptr& type);

// The walk is over a compiled schema; a series of calls shares its budget.
std::vector<first_rest_pair> first_rest(type_walk& walk, const model_ptr& type);
// The same, and whether the model matches the empty sequence.
std::pair<std::vector<first_rest_pair>, bool> first_rest_and_emptiness(type_walk& walk,
                                                                       const model_ptr& type);

// Entries of which no label covers another, so that the next item decides between them.
struct deterministic_entries {
  std::vector<first_rest_pair> entries;
  label_index labels;
  bool is_optional;  // the model matches the empty sequence
};
// Entries with the same unit are one entry, whose rest is the union of theirs: a model such as
// (a+)+ reaches one unit along two paths, which is no ambiguity. Throws Non_Deterministic_Regexp
// when two labels of different units overlap.
deterministic_entries first_rest_deterministic(type_walk& walk, const model_ptr& type);

std::vector<first_rest_entry> first_rest_with_model(const schema& types, const model_ptr& type);
// Passes over attributes as if they were ().
std::vector<first_rest_entry> first_rest_with_model_attributes(const schema& types,
                                                               const model_ptr& type);
// Steps through the attributes that can come first, and gives the entries found behind them.
std::vector<first_rest_entry> first_rest_with_model_discard_attributes(const schema& types,
                                                                       const model_ptr& type);

}  // namespace schemautil
}  // namespace korvu
