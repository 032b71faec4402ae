/*
 * Keeps the declarations of a schema in a chain of layers, which lets copies share what they have
 * in common. A write goes through writable(), which puts a new layer on top if the current one is
 * shared and drops the facts derived from the old state. Lookups go from the top layer down, so
 * the latest declaration of a name wins, while dumps start at the bottom and list hidden ones too.
 * Names are resolved as declarations come in; whether a reference has a declaration is found out
 * only when it is followed or checked.
 */
#include "types/schema/schema.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundations/names/resolve.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/syntax/print_types.hpp"
#include "types/schema/model_structure.hpp"

namespace korvu {

// The declarations added since the layer below was last shared. A shared layer never changes.
struct schema::layer : ref_counted {
  // One table for each role of a name, keyed by the symbol's id.
  struct table {
    // A second declaration of a name replaces the entry here but adds one to `in_order`.
    std::unordered_map<std::uint32_t, model_ptr> latest;
    std::vector<std::pair<std::uint32_t, model_ptr>> in_order;
    // Stays empty for groups, whose uses mention() does not record.
    std::unordered_set<std::uint32_t> mentioned;  // in some content model
  };

  table& of(name_role role) { return tables[static_cast<std::size_t>(role)]; }

  template <name_role Role>
  void add(resolved_symbol<Role> declared, const model_ptr& type) {
    of(Role).latest[declared.id] = type;
    of(Role).in_order.emplace_back(declared.id, type);
    ++total_declarations;
  }

  // Appends the declarations of one kind, those of the layers below first.
  template <typename Declaration, name_role Role>
  void dump(std::vector<sort_decl>& out) {
    check_stack();
    if (below) below->dump<Declaration, Role>(out);
    for (const auto& [id, type] : of(Role).in_order) {
      out.emplace_back().desc.emplace<Declaration>(Declaration{resolved_symbol<Role>{id}, type});
    }
  }

  ref<layer> below;
  std::array<table, 3> tables;
  // Counts hidden declarations as well, and those of all three roles.
  std::size_t total_declarations = 0;  // with those below
  derived_facts derived;
};

namespace {

template <name_role Role>
const model_ptr& required(const model_ptr* found, const char* what, resolved_symbol<Role> name) {
  if (!found) throw error::query(error::Unknown_Error, what + name.string());
  return *found;
}

// An unresolved name is an Internal_Error, unlike a resolved name without a declaration, which is
// an Unknown_Error.
template <name_role Role>
resolved_symbol<Role> resolved_or_fail(symbol<Role> name, const char* message) {
  if (!name.is_resolved()) throw error::query(error::Internal_Error, message);
  return name.resolved();
}

}  // namespace

schema::schema() : top_(make_ref<layer>()) {}

schema::layer& schema::writable() {
  if (top_->is_shared()) {
    auto added = make_ref<layer>();
    // The count must be read before top_ is moved from. If a copy of a schema with 5 declarations
    // gets one more, its new layer says 6 and the shared one still says 5.
    added->total_declarations = top_->total_declarations;
    added->below = std::move(top_);
    top_ = std::move(added);
  }
  // Every write passes here, so no derived fact outlives the declarations it was found from.
  top_->derived = {};
  return *top_;
}

// Open to change even in a const schema, since the facts only remember what can be computed again.
schema::derived_facts& schema::derived() const { return top_->derived; }

// The result points into the table of a layer and is null if no layer declares the name.
template <name_role Role>
const model_ptr* schema::lookup(resolved_symbol<Role> declared) const {
  for (layer* each = top_.get(); each; each = each->below.get()) {
    const auto& latest = each->of(Role).latest;
    if (const auto found = latest.find(declared.id); found != latest.end()) return &found->second;
  }
  return nullptr;
}

template <name_role Role>
void schema::mention(symbol<Role> used) {
  if constexpr (Role != name_role::group) writable().of(Role).mentioned.insert(used.resolved().id);
}

// True for a global that is declared and that no recorded content model mentions, in whatever
// layer. A mention inside a hidden declaration counts too.
template <name_role Role>
bool schema::is_unique(resolved_symbol<Role> global) const {
  for (layer* each = top_.get(); each; each = each->below.get()) {
    if (each->of(Role).mentioned.contains(global.id)) return false;
  }
  return lookup(global) != nullptr;
}

model_ptr schema::resolve_model(const nsenv& env, const model_ptr& type) {
  check_stack();
  const model_ptr named = resolve_own_name(env, type);
  // mention() needs a resolved name, so it is given the new node and not `type`.
  match(named->desc, [this](const auto& kind) {
    if constexpr (requires { kind.name; }) this->mention(kind.name);
  });
  return map_parts(named, [&](const model_ptr& part) { return resolve_model(env, part); });
}

// Names are resolved against `env` alone, so a declaration may refer to a later one. If a name
// fails to resolve, the declarations before it stay in the schema.
void schema::insert_and_resolve_bulk(const nsenv& env, std::span<const sort_decl> declarations) {
  for (const sort_decl& declaration : declarations) {
    match(
        declaration.desc,
        [&](const DefineAttribute& attribute) {
          const model_ptr content = resolve_model(env, attribute.content);
          writable().add(resolve::resolve_attr_symbol(env, attribute.name), content);
        },
        [&](const DefineElement& element) {
          const model_ptr content = resolve_model(env, element.content);
          writable().add(resolve::resolve_elem_symbol(env, element.name), content);
        },
        [&](const DefineType& group) {
          const model_ptr definition = resolve_model(env, group.definition);
          writable().add(resolve::resolve_group_symbol(env, group.name), definition);
        });
  }
}

// The names must be resolved already. Those inside the type are not recorded as mentioned, so they
// have no influence on is_unique().
void schema::insert_tnt(const sort_decl& declaration) {
  match(declaration.desc, [this](const auto& declared) {
    const auto& [declared_name, type] = declared;
    writable().add(dereferenceable(declared_name), type);
  });
}

const model_ptr* schema::find(rgroup_symbol group) const { return lookup(group); }
const typed_model* schema::find(relem_symbol element) const { return lookup(element); }
const typed_model* schema::find(rattr_symbol attribute) const { return lookup(attribute); }

const model_ptr& schema::get_group(rgroup_symbol group) const {
  return required(lookup(group), "Unknown group ", group);
}

const typed_model& schema::get_element(relem_symbol element) const {
  return required(lookup(element), "Unknown element ", element);
}

const typed_model& schema::get_attribute(rattr_symbol attribute) const {
  return required(lookup(attribute), "Unknown attribute ", attribute);
}

const model_ptr& schema::dereference_rgroup(rgroup_symbol group) const {
  const model_ptr* definition = &get_group(group);
  // A chain that is longer than the schema has come back to some group.
  for (std::size_t length = 0; length < top_->total_declarations; ++length) {
    const auto* reference = (*definition)->as<TypeRefModel>();
    if (!reference) return *definition;
    definition = &get_group(dereferenceable(reference->name));
  }
  throw cyclic_group(group);
}

const model_ptr& schema::dereference_group(group_symbol group) const {
  return dereference_rgroup(resolved_or_fail(group, "Depend : cannot access a non resolved group"));
}

std::vector<rgroup_symbol> schema::reference_chain(rgroup_symbol group) const {
  dereference_rgroup(group);  // throws unless the chain ends
  std::vector<rgroup_symbol> chain{group};
  // The names need no check, since the walk above has passed through each of them. For a = b and b
  // = integer the chain is a, b, and the result is b, a.
  while (const auto* reference = get_group(chain.back())->as<TypeRefModel>()) {
    chain.push_back(reference->name.resolved());
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Follows references at the top only. A type that is no reference is returned as the argument
// itself, so the argument must outlive the result.
const model_ptr& schema::dereference_model(const model_ptr& type) const {
  const auto* reference = type->as<TypeRefModel>();
  return reference ? dereference_group(reference->name) : type;
}

// Puts the declared content in place of the reference. The new node does not take over the
// location of `type`.
model_ptr schema::dereference_elem_attr(const model_ptr& type) const {
  if (const auto* attribute = type->as<AttributeRef>()) {
    return fmkmodel(
        LocalAttribute{attribute->name, get_attribute(dereferenceable(attribute->name))});
  }
  if (const auto* element = type->as<ElementRef>()) {
    return fmkmodel(LocalElement{element->name, {}, get_element(dereferenceable(element->name))});
  }
  return type;
}

bool schema::is_unique_global_element(relem_symbol element) const { return is_unique(element); }

bool schema::is_unique_global_attribute(rattr_symbol attribute) const {
  return is_unique(attribute);
}

std::vector<sort_decl> schema::dump_schema() const {
  std::vector<sort_decl> declarations;
  declarations.reserve(top_->total_declarations);
  top_->dump<DefineAttribute, name_role::attribute>(declarations);
  top_->dump<DefineElement, name_role::element>(declarations);
  top_->dump<DefineType, name_role::group>(declarations);
  return declarations;
}

// A group that is declared twice is listed twice.
std::vector<rgroup_symbol> schema::get_all_groups() const {
  std::vector<rgroup_symbol> groups;
  for (const sort_decl& declaration : dump_schema()) {
    if (const auto* group = std::get_if<DefineType>(&declaration.desc)) {
      groups.push_back(group->name.resolved());
    }
  }
  return groups;
}

void schema::print_schema() const {
  formatter& out = *formatter::standard_output();
  for (const sort_decl& declaration : dump_schema()) {
    print::print_sort_decl(out, declaration);
    out.flush();
  }
}

schema create_schema(const nsenv& env, std::optional<std::string> name,
                     std::optional<uelem_symbol> root, std::span<const sort_decl> declarations) {
  schema types;
  create_schema_with_env(env, types, std::move(name), root, declarations);
  return types;
}

// The declarations are added to those that `types` has. The name is replaced even by an absent
// one, but without a new root the old one stays. That the root is declared is not checked.
void create_schema_with_env(const nsenv& env, schema& types, std::optional<std::string> name,
                            std::optional<uelem_symbol> root,
                            std::span<const sort_decl> declarations) {
  types.insert_and_resolve_bulk(env, declarations);
  types.name = std::move(name);
  if (root) types.root = resolve::resolve_elem_symbol(env, *root);
}

rgroup_symbol dereferenceable(group_symbol name) {
  return resolved_or_fail(name, "Dereferencing an unresolved group");
}

relem_symbol dereferenceable(elem_symbol name) {
  return resolved_or_fail(name, "Dereferencing an unresolved element");
}

rattr_symbol dereferenceable(attr_symbol name) {
  return resolved_or_fail(name, "Dereferencing an unresolved attribute");
}

// Not an Unknown_Error, because every group on the way is declared.
error::query cyclic_group(rgroup_symbol group) {
  return error::query(error::Wrong_Args, "Cannot resolve group " + group.string());
}

// Looks at the node itself and not at its parts, so a caller that walks a model calls this for
// each node. The lookups are made only for their exceptions.
void check_reference(const schema& types, const model_ptr& type) {
  if (const auto* group = type->as<TypeRefModel>()) types.get_group(group->name.resolved());
  if (const auto* element = type->as<ElementRef>()) types.get_element(element->name.resolved());
  if (const auto* attribute = type->as<AttributeRef>()) {
    types.get_attribute(attribute->name.resolved());
  }
}

}  // namespace korvu
