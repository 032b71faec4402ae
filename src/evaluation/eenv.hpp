// What a query's prolog provides at run time: its global variables, its keys and its functions.
//
// An environment is a value. A copy has variables of its own and shares the rest, so it sees the
// key bindings that are made through the original. Local variables never enter an environment: the
// linker gives them slots.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "datamodel/sequence.hpp"
#include "foundations/hashing.hpp"
#include "foundations/syntax/core_module.hpp"

namespace korvu {

// The items of one key, by key value.
class key_index {
 public:
  // Throws Key_Error for a value that is bound already.
  void add(std::string_view value, const item& bound);
  // Throws KeyRef_Error for a value that is not bound.
  const item& get(std::string_view value) const;

 private:
  string_map<item> items_;
};

class eenv {
 public:
  using function_body = decltype(cfunction_def::body);

  // The module's functions, and no variable or key yet.
  static eenv generate_eenv(const core_module& module);
  // This environment, with the functions of a module that builds on it. The keys are copied, so
  // binding the module's prolog leaves this environment as it was.
  [[nodiscard]] eenv extended_with(const core_module& module) const;

  // Replaces an earlier binding of the name.
  void addevar(const uqname& name, sequence value);
  // Null when the name is not bound.
  const sequence* find_variable(const uqname& name) const;
  // Throws Internal_Error when the name is not bound.
  const sequence& getevar(const uqname& name) const;
  // Whether the name is bound here or will be by the prolog. The context item is never global.
  bool is_global(const uqname& name) const;

  // Replaces an earlier definition of the name and arity.
  void addefctn(const rqname& name, std::size_t arity, function_body body);
  // Null when there is no such function.
  const function_body* find_function(const rqname& name, std::size_t arity) const;
  // Throws Internal_Error when there is no such function.
  const function_body& getefctn(const rqname& name, std::size_t arity) const;

  // The index of that name, which is empty until something is added.
  std::shared_ptr<key_index> key(const std::string& name) const { return {keys_, &(*keys_)[name]}; }

 private:
  struct declarations;

  eenv();
  void declare(const core_module& module);

  std::unordered_map<uqname, sequence> variables_;
  std::shared_ptr<const declarations> declarations_;
  std::shared_ptr<string_map<key_index>> keys_;
};

[[noreturn]] void throw_variable_not_found(const uqname& name);

}  // namespace korvu
