// index-of(S, N) in a loop over which S does not change, as a lookup.
//
// The plain function compares N with each node of S from the first until one is the same, so that
// a loop asking for the position of each node of S costs the square of its length. Here a cell of
// the level over which S stays (invariants.hpp) keeps the first position of each node of S that
// some run has passed, and how far the runs have got. A run that finds N among those is done; one
// that does not goes on from there, as the plain one would. So every node of S is met once over all
// runs, and in the order in which the plain function first meets it, which matters because meeting
// a constructed node gives it its place in document order.
#include <unordered_map>

#include "datamodel/nodeid.hpp"
#include "evaluation/fused/fusion.hpp"
#include "evaluation/operations/plain.hpp"
#include "foundations/values/bounded_int.hpp"

namespace korvu::fused {
namespace {

struct first_positions final : cell_contents {
  std::unordered_map<nodeid, std::size_t> of;  // from 0
  std::size_t passed = 0;                      // the nodes of S met so far

  // Where `wanted` first appears in `nodes`, which are the same at every call.
  std::optional<std::size_t> find(const sequence& nodes, const node& wanted) {
    if (nodes.empty()) return std::nullopt;
    // The plain function meets the first node before the one wanted, and each later one after.
    if (passed == 0) meet(nodes, 0);
    const nodeid id = wanted.id();
    if (const auto found = of.find(id); found != of.end()) return found->second;
    while (passed < nodes.size()) {
      if (meet(nodes, passed) == id) return passed - 1;
    }
    return std::nullopt;
  }

 private:
  nodeid meet(const sequence& nodes, std::size_t index) {
    const nodeid id = nodes[index].get_node().id();
    of.try_emplace(id, index);
    passed = index + 1;
    return id;
  }
};

std::optional<call_shape> as_index_of(const survey& facts, const cexpr_ptr& expression) {
  std::optional<call_shape> call = as_call(facts, expression);
  if (!call || call->arguments.size() != 2 ||
      !call->source.name.is(namespaces::fn_uri, "index-of") || facts.definition_of(call->source)) {
    return std::nullopt;
  }
  return call;
}

}  // namespace

std::optional<operand> fuse_index_of(linker& state, const cexpr_ptr& expression) {
  const std::optional<call_shape> call = as_index_of(state.facts(), expression);
  if (!call) return std::nullopt;
  const std::size_t first_read = state.loops().reads_so_far();
  operand nodes = state.link(call->arguments[0]);
  const slot innermost_read = state.loops().innermost_read_since(first_read, UINT32_MAX);
  operand wanted = state.link(call->arguments[1]);
  const std::optional<cell_ref> cell =
      state.facts().depends(call->arguments[0], dependence::prints | dependence::constructs)
          ? std::nullopt
          : state.loops().cell_for(*expression, innermost_read);
  if (!cell) {
    return plain::link_call(state, call->source, call->location, {std::move(nodes), wanted});
  }
  return make_action([nodes = std::move(nodes), wanted = std::move(wanted), cell = *cell,
                      &callee = state.builtin(call->source.name, 2),
                      location = call->location](frame variables, sequence& out) {
    std::array<sequence, 2> arguments;
    nodes.append_to(variables, arguments[0]);
    wanted.append_to(variables, arguments[1]);
    // The signature makes sure that the first holds nodes only and the second one node.
    callee.match(location, arguments);
    std::unique_ptr<cell_contents>& contents = cell.in();
    if (!contents) contents = std::make_unique<first_positions>();
    const std::optional<std::size_t> found = static_cast<first_positions&>(*contents).find(
        arguments[0], arguments[1].single().get_node());
    if (found) out.push_back(item::of<AtomicInt>(bounded_int::checked(*found + 1)));
  });
}

}  // namespace korvu::fused
