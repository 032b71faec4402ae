// The built-ins that normalisation puts everywhere, asking their operands for no more than they
// need: a truth value, a count, or a value that already exists.
#include <functional>

#include "evaluation/fused/fusion.hpp"
#include "evaluation/fused/item_kinds.hpp"
#include "foundations/values/bounded_int.hpp"

namespace korvu::fused {
namespace {

// Which operand results is decided once, at link time: where the argument can give no nodes there
// is nothing to atomize, and the source itself is returned with no step added.
operand atomization(linker& state, const cexpr_ptr& argument, const operand& source) {
  if (!may_give(state, argument, item_kinds::nodes)) return source;
  return make_view([source](frame variables, sequence& scratch) -> const sequence& {
    return source.atomized(variables, scratch);
  });
}

// Whether sorting the value, and testing that it holds nodes, would do nothing at all.
bool is_trivially_sorted(const sequence& items) {
  // An empty sequence counts as sorted, but a lone atomic value such as (5) does not: it still has
  // to reach the built-in's test for nodes, as do two or more items.
  if (items.size() != 1 || !items[0].is_node()) return items.empty();
  const node only = items[0].get_node();
  return !only.pending() && only.is_alive() && only.kind() != NamespaceNode;
}

// The built-in is looked up once and held by reference, so it must outlive the operand. A
// trivially sorted value is passed on without a copy or a call.
operand document_order(linker& state, const call_shape& call, const operand& source) {
  return make_view([source, &callee = state.builtin(call.source.name, 1), location = call.location](
                       frame variables, sequence& scratch) -> const sequence& {
    const sequence& items = source.view(variables, scratch);
    if (is_trivially_sorted(items)) return items;
    // `items` may be `scratch` itself, so the value is copied before the next line clears
    // `scratch` for the result.
    sequence argument = items;
    scratch = {};
    callee.apply(location, {&argument, 1}, scratch);
    return scratch;
  });
}

// Expects a local name from the fn namespace. Gives nothing for other names, and for "not" over an
// operand that is no condition.
std::optional<operand> fuse_unary(std::string_view name, const operand& source) {
  if (name == "boolean") {
    if (source.is_condition()) return source;
    return make_condition(
        [source](frame variables) { return source.effective_boolean(variables); });
  }
  if (name == "not" && source.is_condition()) {
    return make_condition([source](frame variables) { return !source.holds(variables); });
  }
  if (name == "empty" || name == "exists") {
    return make_condition([source, if_none = name == "empty"](frame variables) {
      // The limit of 1 is enough to tell none from some. For three items the left side is false,
      // so "empty" (if_none true) gives false and "exists" gives true.
      return (source.count(variables, 1) == 0) == if_none;
    });
  }
  if (name != "count") return std::nullopt;
  return make_action([source](frame variables, sequence& out) {
    const auto count = static_cast<std::int64_t>(source.count(variables, SIZE_MAX));
    out.push_back(item::of<AtomicInt>(bounded_int::checked(count)));
  });
}

// Both sides are always evaluated, because either may fail.
template <typename Connective>
operand connective(const operand& left, const operand& right) {
  return make_condition([left, right](frame variables) {
    // Kept in a variable so that the left side runs first; as two arguments of one call, their
    // order would be unspecified, and so would which failure comes first.
    const bool first = left.holds(variables);
    return Connective{}(first, right.holds(variables));
  });
}

}  // namespace

std::optional<operand> fuse_builtin(linker& state, const call_shape& call,
                                    const std::vector<operand>& arguments) {
  const rqname& name = call.source.name;
  if (arguments.size() == 1) {
    if (name.is(namespaces::fn_uri, "data")) {
      return atomization(state, call.arguments[0], arguments[0]);
    }
    if (name.uri.text == namespaces::fn_uri) return fuse_unary(name.local, arguments[0]);
    if (name.is(namespaces::kvu_uri, "distinct-docorder")) {
      return document_order(state, call, arguments[0]);
    }
  }
  // Both operands must be conditions already, since `connective` asks them only for `holds`.
  if (arguments.size() == 2 && arguments[0].is_condition() && arguments[1].is_condition()) {
    if (name.is(namespaces::op_uri, "and")) {
      return connective<std::logical_and<>>(arguments[0], arguments[1]);
    }
    if (name.is(namespaces::op_uri, "or")) {
      return connective<std::logical_or<>>(arguments[0], arguments[1]);
    }
  }
  return std::nullopt;
}

}  // namespace korvu::fused
