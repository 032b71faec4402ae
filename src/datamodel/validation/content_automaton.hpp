// Matches children against content models, with an automaton that grows as the document needs it.
//
// A state is the model of what may still follow. Taking a child off a model makes a new model each
// time, so models are numbered by their structure: a repetition then leads back to a known state,
// and a long document costs one table lookup for each child. A state finds the units that a new
// child fits by name, so a choice of many elements costs no scan of them all for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "datamodel/validation/label_index.hpp"
#include "foundations/names/unit_symbol.hpp"
#include "types/algebra/first_rest.hpp"

namespace korvu::validation {

struct content_state;

struct transition {
  std::size_t matches = 0;  // the units that the child fits; the rest is set if there is just one
  typed_model content;      // of an element unit
  content_state* next = nullptr;
};

struct content_state {
  model_ptr model;
  std::optional<std::vector<first_rest_entry>> first_units;
  label_index first_labels;  // of the first units
  std::optional<bool> is_final;
  std::unordered_map<unit_symbol, transition> transitions;
};

class content_automaton {
 public:
  explicit content_automaton(const schema& types) : types_(types) {}

  // States and transitions stay where they are for as long as the automaton lives.
  content_state& state_of(const model_ptr& type);
  const transition& step(content_state& from, unit_symbol child);
  // Whether the content may end here. Attributes play no part.
  bool is_final(content_state& state) const;

 private:
  using model_number = std::int64_t;
  // The kind of a model and the numbers of its operands or bounds.
  using structure = std::tuple<std::size_t, model_number, std::int64_t, std::int64_t>;

  struct numbered_model {
    model_ptr held;  // so that its address is not used again
    model_number number;
  };

  model_number number_of(const model_ptr& type);
  structure structure_of(const model_ptr& type);

  const schema& types_;
  std::unordered_map<const model*, numbered_model> models_;
  std::map<structure, model_number> structures_;
  std::unordered_map<model_number, content_state> states_;
};

}  // namespace korvu::validation
