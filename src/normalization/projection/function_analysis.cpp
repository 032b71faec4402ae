#include "normalization/projection/function_analysis.hpp"

#include <unordered_set>

#include "foundations/syntax/traversal.hpp"

namespace korvu {
namespace {

using namespaces::fn_uri;
using namespaces::kvu_uri;
using namespaces::op_uri;
using enum function_class;

struct classified_function {
  std::string_view uri;
  std::string_view local;
  function_class kind;
};

constexpr classified_function classified_functions[] = {
    {fn_uri, "string", content},
    {fn_uri, "data", content},
    {fn_uri, "copy", content},
    {fn_uri, "deep-equal", content},
    {fn_uri, "sequence-deep-equal", content},
    {fn_uri, "node-kind", identity},
    {fn_uri, "node-name", identity},
    {fn_uri, "name", identity},
    {fn_uri, "local-name", identity},
    {fn_uri, "namespace-uri", identity},
    {fn_uri, "index-of", identity},
    {fn_uri, "sequence-node-equal", identity},
    {op_uri, "node-equal", identity},
    {op_uri, "node-before", identity},
    {op_uri, "node-after", identity},
    {fn_uri, "boolean", presence},
    {fn_uri, "count", presence},
    {fn_uri, "empty", presence},
    {fn_uri, "exists", presence},
    {fn_uri, "base-uri", inherited},
    {fn_uri, "lang", inherited},
    {kvu_uri, "get-lang", inherited},
    {fn_uri, "root", root},
    {kvu_uri, "docorder", ordering},
    {kvu_uri, "distinct-docorder", ordering},
    {fn_uri, "distinct-nodes", combining},
    {op_uri, "union", combining},
    {op_uri, "intersect", combining},
    {op_uri, "except", combining},
    {kvu_uri, "document-sax", opens_stream},
    {fn_uri, "document", opens_tree},
};

// What one node of a body adds, its children and its callees apart.
void note(const cexpr& node, function_reach& reach) {
  if (node.is<CKeyRef>()) reach.uses_keys = true;
  if (const auto* step = node.as<CStep>(); step && !forward_axis(step->direction))
    reach.looks_upward = true;
  if (const auto* call = node.as<CCall>()) {
    const function_class kind = get_fun_analysis_type(call->name);
    if (kind == inherited || kind == root) reach.looks_upward = true;
    if (kind == opens_stream || kind == opens_tree) reach.document_calls.push_back(call);
  }
}

}  // namespace

function_class get_fun_analysis_type(const rqname& function) {
  for (const classified_function& known : classified_functions)
    if (function.is(known.uri, known.local)) return known.kind;
  return other;
}

defined_functions::defined_functions(const core_module& module) {
  for (const cfunction_def& each : module.functions)
    if (const auto* definition = std::get_if<CDefinedFunction>(&each.body))
      functions_[{each.name, definition->parameters.size()}] = {definition};
}

const function_reach* defined_functions::reach_of(const CCall& call) {
  function* called = find(call);
  if (!called) return nullptr;
  if (!called->reach) called->reach = explore(*called->definition);
  return &*called->reach;
}

defined_functions::function* defined_functions::find(const CCall& call) {
  const auto found = functions_.find({call.name, call.arguments.size()});
  return found == functions_.end() ? nullptr : &found->second;
}

// A callee's free variable counts as free even where its caller binds it, which errs safely.
function_reach defined_functions::explore(const CDefinedFunction& start) {
  function_reach reach;
  std::unordered_set<const CDefinedFunction*> seen;
  std::vector<const cexpr*> unvisited;
  const auto add_body = [&](const CDefinedFunction& definition) {
    if (!seen.insert(&definition).second) return;
    reach.free_variables.merge(free_variables(definition));
    unvisited.push_back(definition.body.get());
  };

  add_body(start);
  while (!unvisited.empty()) {
    const cexpr& node = *unvisited.back();
    unvisited.pop_back();
    const auto* call = node.as<CCall>();
    if (const function* called = call ? find(*call) : nullptr) {
      add_body(*called->definition);
    } else {
      note(node, reach);
    }
    for_each_child(node, [&](const cexpr_ptr& child, const child_scope&) {
      unvisited.push_back(child.get());
    });
  }
  return reach;
}

}  // namespace korvu
