// The functions on nodes: names, languages, identity, order and copies.
#include <string>

#include "datamodel/constructors.hpp"
#include "datamodel/equality.hpp"
#include "datamodel/node_names.hpp"
#include "evaluation/builtins/family.hpp"
#include "evaluation/builtins/letter_case.hpp"
#include "foundations/error.hpp"

namespace korvu::bltin {
namespace {

std::string name(const sequence& argument) {
  if (argument.empty()) return {};
  return datamodel::getNodeQName(require_node(argument, "fn:name function: argument not a node"));
}

// Empty in both parts where there is no node or no name.
rqname resolved_name(const sequence& argument, const char* message) {
  if (argument.empty()) return {};
  return datamodel::getNodeName(require_node(argument, message)).value_or(rqname());
}

std::string local_name(const sequence& argument) {
  return resolved_name(argument, "fn:local-name function: argument not a node").local;
}

std::string namespace_uri_of(const sequence& argument) {
  return resolved_name(argument, "fn:namespace-uri function: argument not a node").uri.text;
}

std::optional<std::string> language_of(const node& subject) {
  if (subject.kind() == DocumentNode) return std::nullopt;
  if (subject.kind() == ElementNode) return datamodel::elemLang(subject);
  const std::optional<node> parent = subject.parent();
  if (!parent) throw error::query(error::Not_A_Singleton_Sequence_Error);
  return datamodel::elemLang(parent->require(ElementNode));
}

std::optional<std::string> get_lang(const sequence& argument) {
  return language_of(require_node(argument, "kvu:get-lang function: argument not a node"));
}

// The whole language matches, and so does its part before the first hyphen.
bool lang(const sequence& argument, std::string_view asked) {
  const std::optional<std::string> language =
      language_of(require_node(argument, "fn:lang function: argument not a node"));
  if (!language) return false;
  const std::string actual = lower_case(*language);
  const std::string wanted = lower_case(asked);
  return actual == wanted || actual.substr(0, actual.find('-')) == wanted;
}

template <bool (*Holds)(const node&, const node&)>
bool compare_nodes(const sequence& left, const sequence& right) {
  return Holds(left.single().get_node(), right.single().get_node());
}

std::optional<bool> node_equal(const sequence& left, const sequence& right) {
  if (left.empty() || right.empty()) return std::nullopt;
  return compare_nodes<datamodel::nodeEqual>(left, right);
}

bool sequence_node_equal(const sequence& left, const sequence& right) {
  require_nodes(left);
  require_nodes(right);
  return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                    [](const item& a, const item& b) {
                      return datamodel::nodeEqual(a.get_node(), b.get_node());
                    });
}

bool deep_equal(const sequence& left, const sequence& right) {
  return datamodel::value_eq(left, right);
}

node copy(const sequence& argument) {
  return datamodel::nodeDeepCopy(require_node(argument, "fn:deep-copy: not a node"));
}

node root(const sequence& argument) {
  return require_node(argument, "fn:root function: argument not a node").root();
}

constexpr std::array table = {
    define<name>(fn_uri, "name"),
    define<local_name>(fn_uri, "local-name"),
    define<namespace_uri_of>(fn_uri, "namespace-uri"),
    define<lang>(fn_uri, "lang"),
    define<get_lang>(kvu_uri, "get-lang"),
    define<node_equal>(op_uri, "node-equal"),
    define<compare_nodes<datamodel::nodePrecedes>>(op_uri, "node-before"),
    define<compare_nodes<datamodel::nodeFollows>>(op_uri, "node-after"),
    define<sequence_node_equal>(fn_uri, "sequence-node-equal"),
    define<deep_equal>(fn_uri, "deep-equal"),
    define<deep_equal>(fn_uri, "sequence-deep-equal"),
    define<copy>(fn_uri, "copy"),
    define<root>(fn_uri, "root"),
};

}  // namespace

family node_functions() { return table; }

}  // namespace korvu::bltin
