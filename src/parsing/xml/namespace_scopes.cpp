/*
 * Resolves written names by the declarations in force and remembers each answer with the serial of
 * the binding it came from. Each declared binding's environment extends the outermost one by that
 * binding alone, so a name must be resolved in the environment of its own prefix. Binding 0 is the
 * fallback for prefixes that no open element declares.
 */
#include "parsing/xml/namespace_scopes.hpp"

#include <utility>

#include "foundations/names/resolve.hpp"
#include "foundations/utilities.hpp"

namespace korvu {
namespace {

relem_symbol resolve_in(const nsenv& environment, uelem_symbol name) {
  return resolve::resolve_elem_symbol(environment, name);
}

rattr_symbol resolve_in(const nsenv& environment, uattr_symbol name) {
  return resolve::resolve_attr_symbol(environment, name);
}

}  // namespace

namespace_scopes::namespace_scopes()
    : bindings_{{nsenv::empty_nsenv(), nsenv::empty_nsenv().find(DefaultElementPrefix)}} {
  // The empty prefix must get number 0, as find reads the front of in_force_ for it.
  number_of("");
}

// The document reader has refused a value that is no URI.
void namespace_scopes::declare(std::string_view prefix, std::string_view uri) {
  const namespace_binding declared{prefix.empty() ? namespace_prefix() : namespace_prefix(prefix),
                                   namespace_uri(uri)};
  const nsenv extended = bindings_.front().environment.add_ns(declared.prefix, declared.uri);
  // This may extend in_force_, so it comes before the exchange, which stores the index that the
  // new binding is about to get.
  const std::uint32_t number = number_of(prefix);
  const std::uint32_t hidden = std::exchange(in_force_[number], bindings_.size());
  // A serial is not used twice, so an answer remembered under a binding that has ended cannot
  // match a later one.
  bindings_.push_back(
      {extended, extended.find(declared.prefix), ++last_serial_, depth_, number, hidden});
}

void namespace_scopes::undeclare() {
  in_force_[bindings_.back().prefix] = bindings_.back().hidden;
  bindings_.pop_back();
}

const nsenv& namespace_scopes::environment_for(std::string_view qname) const {
  return binding_of(kmisc::split_right_on_char(qname, ':').before).environment;
}

const namespace_uri* namespace_scopes::find_prefix(std::string_view prefix) const {
  const binding& current = binding_of(prefix);
  // At depth 0 this can be the fallback binding, whose uri is that of the default prefix, so a
  // named prefix is looked up in the environment instead.
  return current.depth != 0 ? current.uri : current.environment.find(namespace_prefix(prefix));
}

const namespace_scopes::binding& namespace_scopes::binding_of(std::string_view prefix) const {
  const auto found = prefix_numbers_.find_bytes(prefix);
  return bindings_[found ? in_force_[*found] : 0];
}

std::uint32_t namespace_scopes::number_of(std::string_view prefix) {
  const std::uint32_t number = prefix_numbers_.add_bytes(prefix);
  // Numbers are given out in order, so one equal to the size is new and starts at binding 0.
  if (number == in_force_.size()) in_force_.push_back(0);
  return number;
}

template <name_role Role>
resolved_symbol<Role> namespace_scopes::resolve_anew(unresolved_symbol<Role> name,
                                                     std::vector<resolution>& known) {
  const std::uint32_t prefix = number_of(name.view().prefix);
  const binding& current = bindings_[in_force_[prefix]];
  const resolved_symbol<Role> resolved = resolve_in(current.environment, name);
  // Entries skipped over keep the serial UINT64_MAX, so they count as not yet resolved.
  if (name.id >= known.size()) known.resize(name.id + 1);
  known[name.id] = {current.serial, prefix, resolved.id};
  return resolved;
}

// Instantiated here because the header declares the template without its body.
template relem_symbol namespace_scopes::resolve_anew(uelem_symbol, std::vector<resolution>&);
template rattr_symbol namespace_scopes::resolve_anew(uattr_symbol, std::vector<resolution>&);

}  // namespace korvu
