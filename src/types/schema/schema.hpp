// Schemas: named types (groups), global elements and global attributes, by resolved name.
//
// A schema is a value, and copying one is cheap: copies share their declarations, and what is
// added to one of them afterwards goes into a layer of its own that the others do not see. When a
// name is declared twice, the latest declaration is the one that is found.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundations/error.hpp"
#include "foundations/names/nsenv.hpp"
#include "foundations/syntax/model.hpp"

namespace korvu {

struct compiled_form;
struct simplification_memo;
struct subtype_memo;
struct valueless_memo;

class schema {
 public:
  schema();

  std::optional<std::string> name;
  std::optional<relem_symbol> root;  // the element that a validated document must have

  // Resolves the names in each declaration and adds it.
  void insert_and_resolve_bulk(const nsenv& env, std::span<const sort_decl> declarations);
  // Adds a declaration whose names are resolved already.
  void insert_tnt(const sort_decl& declaration);

  // Whether one is a copy of the other, and nothing has been added to either since.
  bool shares_declarations_with(const schema& other) const { return top_ == other.top_; }

  // Null for a name that is not declared.
  const model_ptr* find(rgroup_symbol group) const;
  const typed_model* find(relem_symbol element) const;
  const typed_model* find(rattr_symbol attribute) const;
  // These throw Unknown_Error for a name that is not declared.
  const model_ptr& get_group(rgroup_symbol group) const;
  const typed_model& get_element(relem_symbol element) const;
  const typed_model& get_attribute(rattr_symbol attribute) const;

  // The first definition in a chain of references that is not itself a reference to a group.
  const model_ptr& dereference_rgroup(rgroup_symbol group) const;
  const model_ptr& dereference_group(group_symbol group) const;
  // The groups of that chain, the given one last.
  std::vector<rgroup_symbol> reference_chain(rgroup_symbol group) const;
  // Each returns a model of any other kind as it is.
  const model_ptr& dereference_model(const model_ptr& type) const;
  model_ptr dereference_elem_attr(const model_ptr& type) const;  // as a local element or attribute

  // Whether the name is declared globally and occurs in no content model.
  bool is_unique_global_element(relem_symbol element) const;
  bool is_unique_global_attribute(rattr_symbol attribute) const;

  // Attributes, then elements, then types, each oldest first; hidden declarations are included.
  std::vector<sort_decl> dump_schema() const;
  std::vector<rgroup_symbol> get_all_groups() const;
  void print_schema() const;

  // What has been worked out about the declarations. Copies share it, and a change drops it.
  struct derived_facts {
    ref<const compiled_form> compiled;
    ref<simplification_memo> simplified;
    ref<subtype_memo> subtypes;
    ref<valueless_memo> valueless;
  };
  derived_facts& derived() const;

 private:
  struct layer;

  layer& writable();
  model_ptr resolve_model(const nsenv& env, const model_ptr& type);
  template <name_role Role>
  void mention(symbol<Role> used);
  template <name_role Role>
  bool is_unique(resolved_symbol<Role> global) const;
  template <name_role Role>
  const model_ptr* lookup(resolved_symbol<Role> declared) const;

  ref<layer> top_;
};

schema create_schema(const nsenv& env, std::optional<std::string> name,
                     std::optional<uelem_symbol> root, std::span<const sort_decl> declarations);
// Extends `types` in place. To keep the original, pass a copy.
void create_schema_with_env(const nsenv& env, schema& types, std::optional<std::string> name,
                            std::optional<uelem_symbol> root,
                            std::span<const sort_decl> declarations);

// The name in a reference or a declaration; throws Internal_Error when it is not resolved.
rgroup_symbol dereferenceable(group_symbol name);
relem_symbol dereferenceable(elem_symbol name);
rattr_symbol dereferenceable(attr_symbol name);

// Throws Unknown_Error if `type` is a reference to something that the schema does not declare.
void check_reference(const schema& types, const model_ptr& type);

// The failure of a group that reaches itself without passing through a node.
[[nodiscard]] error::query cyclic_group(rgroup_symbol group);

}  // namespace korvu
