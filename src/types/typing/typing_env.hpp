// What is known statically about a query: its variables, its functions and its schema.
//
// An environment is cheap to copy. Copies, and environments made by addvar, share one table of
// functions, so they all see what updatefctn and removefctn do. The variables are a list, newest
// first, for varenv; a persistent map from each name to its newest binding in that list finds a
// variable in logarithmic time, so that a long chain of lets or globals costs n log n to type.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "foundations/hash_trie.hpp"
#include "foundations/syntax/core_module.hpp"
#include "types/schema/schema.hpp"

namespace korvu {

// A signature, and the function that it belongs to. Under the name of a generic operator, that
// is one of its typed variants.
struct function_binding {
  rqname name;
  signature types;
};

// A type, and whether the values are sure to fit it; see cexpr::annotation_is_certain.
struct static_type {
  static_type(model_ptr inferred, bool certain = true)
      : type(std::move(inferred)), is_certain(certain) {}

  model_ptr type;
  bool is_certain;
  bool is_one_atomic_value = false;  // known before a declaration widened the type
};

class typing_env {
 public:
  // No variables, and the signatures of the module's functions.
  static typing_env generate_tenv(const schema& types, const core_module& module);
  // These variables, and a copy of this table with the module's functions added.
  [[nodiscard]] typing_env generate_tenv_with_tenv(const schema& types,
                                                   const core_module& module) const;

  [[nodiscard]] typing_env addvar(const uqname& variable, static_type type) const;
  // Throws Type_Error for a variable that is not bound.
  const static_type& getvar(const finfo& location, const uqname& variable) const;

  // The first adds the binding to a copy of the table, the second to the table itself.
  [[nodiscard]] typing_env addfctn(const rqname& name, std::size_t arity,
                                   function_binding binding) const;
  void updatefctn(const rqname& name, std::size_t arity, function_binding binding);
  // Removes the newest binding, if there is one.
  void removefctn(const rqname& name, std::size_t arity);

  // What these return stays valid until the bindings of that name and arity change.
  // Throws unless there is exactly one binding.
  const signature& getfctn(const finfo& location, const rqname& name, std::size_t arity) const;
  // Newest first.
  std::span<const function_binding> get_allfctn(const rqname& name, std::size_t arity) const;

  const schema& schemaenv() const { return schema_; }
  // Newest first.
  std::vector<std::pair<uqname, model_ptr>> varenv() const;

 private:
  struct variable_binding;
  struct name_of_binding {
    const uqname& operator()(const variable_binding* binding) const;
  };
  using variable_index = hash_trie<const variable_binding*, name_of_binding>;
  struct function_table;

  typing_env(ref<const variable_binding> variables, variable_index index,
             ref<function_table> functions, schema types);
  void add_functions(const core_module& module);

  ref<const variable_binding> variables_;
  variable_index index_;  // into variables_, which keeps the bindings alive
  ref<function_table> functions_;
  schema schema_;
};

}  // namespace korvu
