/*
 * Variables live in an immutable linked list with an index by name beside it, functions in one
 * mutable hash table held by reference. Binding a variable puts a new node in front and rebinds
 * the name, so the environment it started from is unchanged. A change to the functions reaches
 * every environment that holds the same table, unless the table was copied first, as addfctn and
 * generate_tenv_with_tenv do. Failed lookups by getvar and getfctn throw error::query.
 */
#include "types/typing/typing_env.hpp"

#include <string>
#include <unordered_map>

namespace korvu {

// Nodes are shared as const, so lists can have a common tail: adding $y and adding $z to one
// environment gives two lists over the same older nodes.
struct typing_env::variable_binding : ref_counted {
  variable_binding(uqname variable, static_type bound_type, ref<const variable_binding> earlier)
      : name(std::move(variable)), type(std::move(bound_type)), older(std::move(earlier)) {}

  uqname name;
  static_type type;
  // Null in the oldest binding, which is where varenv stops.
  ref<const variable_binding> older;
};

const uqname& typing_env::name_of_binding::operator()(const variable_binding* binding) const {
  return binding->name;
}

struct typing_env::function_table : ref_counted {
  struct row {
    rqname name;
    std::size_t arity;
    std::vector<function_binding> bindings;  // newest first
  };

  // Namespace URIs are long and few, so they stay out of the hash.
  static std::size_t key_of(const rqname& name, std::size_t arity) {
    return hash_of(name.local, arity);
  }

  // Names that differ only in their namespace share a key, so each row under the key is compared
  // in full. A row whose bindings were all removed is still found, with an empty vector.
  std::vector<function_binding>* find(const rqname& name, std::size_t arity) {
    for (auto [each, end] = rows.equal_range(key_of(name, arity)); each != end; ++each) {
      if (each->second.arity == arity && each->second.name == name) return &each->second.bindings;
    }
    return nullptr;
  }

  void add(const rqname& name, std::size_t arity, function_binding binding) {
    auto* bindings = find(name, arity);
    // Elements of an unordered_multimap stay in place when it grows, so a new row does not disturb
    // spans into the bindings of other rows.
    if (!bindings) bindings = &rows.emplace(key_of(name, arity), row{name, arity})->second.bindings;
    bindings->insert(bindings->begin(), std::move(binding));
  }

  std::unordered_multimap<std::size_t, row> rows;
};

typing_env::typing_env(ref<const variable_binding> variables, variable_index index,
                       ref<function_table> functions, schema types)
    : variables_(std::move(variables)),
      index_(std::move(index)),
      functions_(std::move(functions)),
      schema_(std::move(types)) {}

void typing_env::add_functions(const core_module& module) {
  // This is an upper limit, since functions of one name and arity share a row.
  functions_->rows.reserve(functions_->rows.size() + module.functions.size());
  for (const cfunction_def& function : module.functions) {
    functions_->add(function.name, function.types.parameters.size(),
                    {function.name, function.types});
  }
}

typing_env typing_env::generate_tenv(const schema& types, const core_module& module) {
  typing_env env(nullptr, {}, make_ref<function_table>(), types);
  env.add_functions(module);
  return env;
}

typing_env typing_env::generate_tenv_with_tenv(const schema& types,
                                               const core_module& module) const {
  // The table is copied before the module's functions go in, so environments that share this one's
  // table do not see them.
  typing_env env(variables_, index_, make_ref<function_table>(*functions_), types);
  env.add_functions(module);
  return env;
}

typing_env typing_env::addvar(const uqname& variable, static_type type) const {
  auto added = make_ref<const variable_binding>(variable, std::move(type), variables_);
  // The index stores a bare pointer, so it must be taken before `added` is moved from and becomes
  // null.
  variable_index index = index_.bind(added.get());
  return {std::move(added), std::move(index), functions_, schema_};
}

const static_type& typing_env::getvar(const finfo& location, const uqname& variable) const {
  if (const auto* binding = index_.find(variable)) return (*binding)->type;
  throw error::query(error::Type_Error, location,
                     " Variable $" + namespaces::string_of_uqname(variable) + " undefined");
}

std::vector<std::pair<uqname, model_ptr>> typing_env::varenv() const {
  std::vector<std::pair<uqname, model_ptr>> variables;
  // Shadowed variables are listed too: after two bindings of $x both appear, while getvar finds
  // only the newer one.
  for (const variable_binding* each = variables_.get(); each; each = each->older.get()) {
    variables.emplace_back(each->name, each->type.type);
  }
  return variables;
}

typing_env typing_env::addfctn(const rqname& name, std::size_t arity,
                               function_binding binding) const {
  typing_env env(variables_, index_, make_ref<function_table>(*functions_), schema_);
  env.updatefctn(name, arity, std::move(binding));
  return env;
}

void typing_env::updatefctn(const rqname& name, std::size_t arity, function_binding binding) {
  functions_->add(name, arity, std::move(binding));
}

void typing_env::removefctn(const rqname& name, std::size_t arity) {
  auto* bindings = functions_->find(name, arity);
  // The row stays behind without bindings, which get_allfctn reports just like a name that was
  // never added.
  if (bindings && !bindings->empty()) bindings->erase(bindings->begin());
}

const signature& typing_env::getfctn(const finfo& location, const rqname& name,
                                     std::size_t arity) const {
  const auto bindings = get_allfctn(name, arity);
  // The span only views the table's vector, so the returned reference outlives `bindings`.
  if (bindings.size() == 1) return bindings.front().types;
  const std::string function =
      namespaces::string_of_rqname(name) + " with arity " + std::to_string(arity);
  if (bindings.empty()) {
    throw error::query(error::Type_Error, location,
                       " Signature of function " + function + " undefined");
  }
  throw error::query(error::Internal_Error, " Function " + function + " has more than one (" +
                                                std::to_string(bindings.size()) + ") signature");
}

std::span<const function_binding> typing_env::get_allfctn(const rqname& name,
                                                          std::size_t arity) const {
  if (const auto* bindings = functions_->find(name, arity)) return *bindings;
  return {};
}

}  // namespace korvu
