/*
 * Holds what an evaluation can refer to: functions, global names, variable values and key indexes.
 * Copies of an environment share the function and global tables through a pointer. A change
 * therefore builds a new table and then swaps the pointer, which leaves the other copies as they
 * were. The key table is shared likewise, and extended_with gives the extension its own.
 */
#include "evaluation/eenv.hpp"

#include <unordered_set>
#include <utility>

#include "foundations/error.hpp"

namespace korvu {
namespace {

using function_key = std::pair<rqname, std::size_t>;

struct function_key_hash {
  // Leaves out the namespace, so functions that differ only there share a bucket and are told
  // apart by comparing the keys.
  std::size_t operator()(const function_key& key) const {
    return hash_of(key.first.local, key.second);
  }
};

}  // namespace

// A duplicate throws and leaves the first binding in place.
void key_index::add(std::string_view value, const item& bound) {
  if (items_.try_emplace(std::string(value), bound).second) return;
  const std::string text(value);
  throw error::query(error::Key_Error, text,
                     "Key definition binding node for value " + text + " twice");
}

const item& key_index::get(std::string_view value) const {
  if (const auto found = items_.find(value); found != items_.end()) return found->second;
  const std::string text(value);
  throw error::query(error::KeyRef_Error, text, "Binding for key value " + text + " not found.");
}

struct eenv::declarations {
  std::unordered_map<function_key, function_body, function_key_hash> functions;
  // Names only. A global can thus be known before addevar gives it a value.
  std::unordered_set<uqname> globals;
};

eenv::eenv()
    : declarations_(std::make_shared<declarations>()),
      keys_(std::make_shared<string_map<key_index>>()) {}

eenv eenv::generate_eenv(const core_module& module) {
  eenv fresh;
  fresh.declare(module);
  return fresh;
}

eenv eenv::extended_with(const core_module& module) const {
  eenv extended = *this;
  // Without this copy, keys added to the extension would also appear in the original.
  extended.keys_ = std::make_shared<string_map<key_index>>(*keys_);
  extended.declare(module);
  return extended;
}

void eenv::declare(const core_module& module) {
  auto declared = std::make_shared<declarations>(*declarations_);
  declared->functions.reserve(declared->functions.size() + module.functions.size());
  for (const cfunction_def& function : module.functions) {
    // An existing function of the same name and arity stays, whereas addefctn replaces it.
    declared->functions.try_emplace({function.name, function.types.parameters.size()},
                                    function.body);
  }
  for (const cvar_decl& variable : module.variables) declared->globals.insert(variable.name);
  declarations_ = std::move(declared);
}

void eenv::addevar(const uqname& name, sequence value) {
  variables_.insert_or_assign(name, std::move(value));
}

// Null means unbound. A variable bound to the empty sequence gives a pointer to that sequence.
const sequence* eenv::find_variable(const uqname& name) const {
  const auto found = variables_.find(name);
  return found == variables_.end() ? nullptr : &found->second;
}

const sequence& eenv::getevar(const uqname& name) const {
  const sequence* value = find_variable(name);
  if (!value) throw_variable_not_found(name);
  return *value;
}

bool eenv::is_global(const uqname& name) const {
  // The name kvu_dot() is never global, even while it has a value among the variables.
  return name != kvu_dot() && (variables_.contains(name) || declarations_->globals.contains(name));
}

// Copies the whole table on each call, so adding many functions one by one is costly; declare
// copies it once per module.
void eenv::addefctn(const rqname& name, std::size_t arity, function_body body) {
  auto declared = std::make_shared<declarations>(*declarations_);
  declared->functions.insert_or_assign({name, arity}, std::move(body));
  declarations_ = std::move(declared);
}

// The pointer leads into the current table. A later addefctn on this environment swaps that table,
// and the old one is freed unless another copy holds it, so do not keep the pointer across such a
// call.
const eenv::function_body* eenv::find_function(const rqname& name, std::size_t arity) const {
  const auto found = declarations_->functions.find({name, arity});
  return found == declarations_->functions.end() ? nullptr : &found->second;
}

const eenv::function_body& eenv::getefctn(const rqname& name, std::size_t arity) const {
  if (const function_body* body = find_function(name, arity)) return *body;
  throw error::query(error::Internal_Error, "Function " + namespaces::string_of_rqname(name) +
                                                " with arity " + std::to_string(arity) +
                                                " not found.");
}

void throw_variable_not_found(const uqname& name) {
  throw error::query(error::Internal_Error,
                     "Variable '$" + namespaces::string_of_uqname(name) + "' not found.");
}

}  // namespace korvu
