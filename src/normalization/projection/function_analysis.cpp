/*
 * Classifies built-in functions by what they need from their node arguments, and works out what
 * each function defined in a module can get at, directly or through the functions it calls. The
 * constructor indexes the definitions, and the first query about one of them explores the whole
 * call graph; later queries only look up the result. Functions that call each other in a circle
 * share one result. Definitions and document calls are kept as plain pointers into the module,
 * which must therefore outlive this object.
 */
#include "normalization/projection/function_analysis.hpp"

#include <algorithm>
#include <cstdint>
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
    // Calls of defined functions do not arrive here, so the table decides only for the remaining
    // names. A function that is inherited or asks for the root depends on what lies above its
    // argument, just as a step along a reverse axis does.
    const function_class kind = get_fun_analysis_type(call->name);
    if (kind == inherited || kind == root) reach.looks_upward = true;
    if (kind == opens_stream || kind == opens_tree) reach.document_calls.push_back(call);
  }
}

}  // namespace

function_class get_fun_analysis_type(const rqname& function) {
  // Only the name is compared, not the number of arguments. A name that is not in the table is
  // `other`.
  for (const classified_function& known : classified_functions)
    if (function.is(known.uri, known.local)) return known.kind;
  return other;
}

defined_functions::defined_functions(const core_module& module) {
  for (const cfunction_def& each : module.functions) {
    // Functions with any other kind of body are not indexed, so `reach_of` returns null for them.
    if (const auto* definition = std::get_if<CDefinedFunction>(&each.body)) {
      // The key includes the number of parameters, so functions of one name but different arity
      // stay apart. If both agree, the later definition takes over the slot of the earlier one,
      // and the indices of the others do not move.
      const auto [entry, is_new] =
          by_name_.try_emplace({each.name, definition->parameters.size()}, functions_.size());
      if (is_new) {
        functions_.push_back({definition});
      } else {
        functions_[entry->second] = {definition};
      }
    }
  }
}

const function_reach* defined_functions::reach_of(const CCall& call) {
  const function* called = find(call);
  // Null means that the call goes to no function defined in the module. Otherwise the pointer
  // leads into `reaches_`, which does not change once the exploration is done.
  if (!called) return nullptr;
  if (!is_explored_) explore();
  return &reaches_[called->reach];
}

const defined_functions::function* defined_functions::find(const CCall& call) const {
  const auto found = by_name_.find({call.name, call.arguments.size()});
  return found == by_name_.end() ? nullptr : &functions_[found->second];
}

// What the body itself can get at, and which defined functions it calls.
function_reach defined_functions::own_reach(function& caller) const {
  function_reach reach{free_variables(*caller.definition)};
  std::vector<const cexpr*> unvisited{caller.definition->body.get()};
  while (!unvisited.empty()) {
    const cexpr& node = *unvisited.back();
    unvisited.pop_back();
    const auto* call = node.as<CCall>();
    if (const function* called = call ? find(*call) : nullptr) {
      // The callee is noted by its index, once per call, and its reach is added later by
      // `explore`. The arguments are still visited below, since they belong to the caller's own
      // body.
      caller.callees.push_back(called - functions_.data());
    } else {
      note(node, reach);
    }
    for_each_child(node, [&](const cexpr_ptr& child, const child_scope&) {
      unvisited.push_back(child.get());
    });
  }
  return reach;
}

namespace {

void add_reach(function_reach& into, const function_reach& from) {
  into.free_variables.insert(from.free_variables.begin(), from.free_variables.end());
  // Two callees may lead to the same document call. The set keeps it from being listed twice, and
  // the list keeps the order in which the calls were first found.
  std::unordered_set<const CCall*> present(into.document_calls.begin(), into.document_calls.end());
  for (const CCall* call : from.document_calls)
    if (present.insert(call).second) into.document_calls.push_back(call);
  into.uses_keys = into.uses_keys || from.uses_keys;
  into.looks_upward = into.looks_upward || from.looks_upward;
}

}  // namespace

// Tarjan's algorithm for the strongly connected parts of the call graph, with a stack of its own
// in place of recursion, since a chain of calls may be as long as the query. It completes a group
// only after every group that the group calls.
void defined_functions::explore() {
  is_explored_ = true;
  std::vector<function_reach> own;
  own.reserve(functions_.size());
  // This must be finished before the walk starts, because `own_reach` also fills in the callees
  // that the walk follows.
  for (function& each : functions_) own.push_back(own_reach(each));

  constexpr std::size_t unseen = SIZE_MAX;
  std::vector<std::size_t> order(functions_.size(), unseen);  // when each was first met
  std::vector<std::size_t> lowest(functions_.size());
  std::vector<bool> is_open(functions_.size());
  std::vector<std::size_t> open;                          // met, but in no group yet
  std::vector<std::pair<std::size_t, std::size_t>> walk;  // (function, next callee)
  std::size_t met = 0;

  for (std::size_t root = 0; root != functions_.size(); ++root) {
    if (order[root] != unseen) continue;
    walk.push_back({root, 0});
    while (!walk.empty()) {
      auto& [at, next] = walk.back();
      // A function comes back to the top of the walk after each callee, so it is numbered only on
      // its first visit.
      if (next == 0 && order[at] == unseen) {
        order[at] = lowest[at] = met++;
        open.push_back(at);
        is_open[at] = true;
      }
      if (next != functions_[at].callees.size()) {
        // The index moves on before the push, which may reallocate `walk` and leave `at` and
        // `next` dangling. Neither is used again in this round.
        const std::size_t callee = functions_[at].callees[next++];
        if (order[callee] == unseen) {
          // A callee that is met but no longer open belongs to a finished group. It cannot lead
          // back here, so it must not lower the number.
          walk.push_back({callee, 0});
        } else if (is_open[callee]) {
          lowest[at] = std::min(lowest[at], order[callee]);
        }
        continue;
      }
      // Copied because `at` refers into the entry that the next line removes.
      const std::size_t done = at;
      walk.pop_back();
      if (!walk.empty())
        lowest[walk.back().first] = std::min(lowest[walk.back().first], lowest[done]);
      // If a calls b and b calls a, they get the orders 0 and 1, and the call back lowers b to 0.
      // So b heads no group, while a still has 0 for both and closes the group of a and b.
      if (lowest[done] != order[done]) continue;

      // `done` heads a group: the open functions from it on.
      const std::size_t group = reaches_.size();
      const auto members = std::ranges::find(open, done);
      function_reach reach;
      // Every member gets its group number before the callees are compared below. In a single
      // loop, a member not yet numbered would be taken for a function of another group.
      for (auto member = members; member != open.end(); ++member) {
        is_open[*member] = false;
        functions_[*member].reach = group;
        add_reach(reach, own[*member]);
      }
      for (auto member = members; member != open.end(); ++member) {
        for (const std::size_t callee : functions_[*member].callees) {
          // A callee outside the group was completed earlier, so its entry in `reaches_` exists
          // and already includes everything that it calls in turn.
          if (functions_[callee].reach != group)
            add_reach(reach, reaches_[functions_[callee].reach]);
        }
      }
      open.erase(members, open.end());
      // Nothing was added to `reaches_` since `group` was set to its size, so the entry lands at
      // the index that the members hold.
      reaches_.push_back(std::move(reach));
    }
  }
}

}  // namespace korvu
