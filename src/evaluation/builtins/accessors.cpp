// The accessors of the data model: kind, name, string value, typed value and base URI.
#include <fmt/core.h>

#include "datamodel/node_names.hpp"
#include "datamodel/node_values.hpp"
#include "evaluation/builtins/family.hpp"
#include "foundations/conf.hpp"
#include "foundations/error.hpp"

namespace korvu::bltin {
namespace {

atomic_value kind_of_node(const sequence& argument) {
  // The kind's numeric value is the index, so the order here must follow that of node_kind: value
  // 0 gives "document" and 1 gives "element". A new kind needs its name at the matching place.
  static constexpr std::string_view names[] = {
      "document", "element", "attribute", "text", "namespace", "processing-instruction", "comment"};
  const node_kind kind = require_node(argument, "node-kind built-in function: not a node").kind();
  // The names are literals that live as long as the program, so the text is borrowed with no
  // owner.
  return atomic_value::borrow_text(AtomicString, names[static_cast<std::size_t>(kind)], nullptr);
}

std::optional<anon_symbol> node_name(const sequence& argument) {
  const std::optional<rqname> name =
      datamodel::getNodeName(require_node(argument, "node-name built-in function: not a node"));
  // A node without a name yields no value here, not an empty name.
  return name ? std::optional(anon_symbol::intern(*name)) : std::nullopt;
}

atomic_value string(const sequence& argument) {
  // An empty argument is not an error: it gives a default-constructed value. Only two or more
  // items fail.
  if (argument.empty()) return {};
  if (argument.size() > 1)
    throw error::query(error::Internal_Error, "fn:string function: argument not an item");
  return datamodel::string_of_item(argument.front());
}

std::optional<any_uri> base_uri_of(const sequence& argument) {
  const node subject = require_node(argument, "base-uri built-in function: not a node");
  if (subject.kind() == DocumentNode) return datamodel::docUri(subject);
  // Other kinds, attributes and texts among them, give no URI here, and their parents are not
  // consulted.
  return subject.kind() == ElementNode ? datamodel::elemUri(subject) : std::nullopt;
}

// The prelude does not declare it.
void unique_id(const call_context&, std::span<const sequence>, sequence&) {
  throw error::query(error::Prototype_Error,
                     fmt::format("Function unique-ID not supported in {} version {}",
                                 conf::system_name, conf::system_version));
}

// The two base-uri rows share a name but bind different functions, one of them taking a node
// argument. The last row is spelled out because its function already has the raw form of context,
// arguments and output.
constexpr std::array table = {
    define<kind_of_node>(fn_uri, "node-kind"),
    define<node_name>(fn_uri, "node-name"),
    define<string>(fn_uri, "string"),
    define<any_uri::get_base_uri>(fn_uri, "base-uri"),
    define<base_uri_of>(fn_uri, "base-uri"),
    define<datamodel::append_atomic_content>(fn_uri, "data"),
    entry{.uri = fn_uri, .local = "unique-ID", .arity = 1, .function = unique_id},
};

}  // namespace

family accessor_functions() { return table; }

}  // namespace korvu::bltin
