/*
 * Gives generic access to the children of a core expression, together with the variables that each
 * child sees bound. visit_children alone knows the children of each kind, their order and their
 * scopes; for_each_child uses it to read and map_children to replace. Replacement has two phases:
 * the children are read and the changed ones noted by index, then with_changes copies the node and
 * visits the copy in the same order to put them in.
 */
#include "foundations/syntax/traversal.hpp"

#include <utility>
#include <vector>

#include "foundations/overloaded.hpp"

namespace korvu {
namespace {

// The result points into the argument, so the optional must outlive it.
const uqname* address_of(const std::optional<uqname>& name) { return name ? &*name : nullptr; }

// The scope holds pointers to names inside the node and is valid as long as that node is.
child_scope loop_over(const uqname& variable, const uqname* position = nullptr) {
  return {&variable, position, true};
}

// `Kind` is const when the children are read, and not when they are replaced.
template <typename Kind, typename Visit>
void visit_children(Kind& node, Visit& visit) {
  // Children outside the scope of the node's own binder get this one. In "for $x in $x return $x"
  // the input reads an outer $x, and just the body sees the new one.
  static constexpr child_scope plain;
  if constexpr (one_of<Kind, CSort>) {
    visit(node.input, plain);
    visit(node.key, loop_over(node.variable));
  } else if constexpr (one_of<Kind, CFor>) {
    visit(node.input, plain);
    visit(node.body, loop_over(node.variable, address_of(node.position)));
  } else if constexpr (one_of<Kind, CForTuple>) {
    visit(node.input, plain);
    visit(node.body, loop_over(node.variable));
  } else if constexpr (one_of<Kind, CSome, CEvery>) {
    visit(node.input, plain);
    visit(node.condition, loop_over(node.variable));
  } else if constexpr (one_of<Kind, CLet>) {
    visit(node.value, plain);
    visit(node.body, child_scope{&node.variable});
  } else if constexpr (one_of<Kind, CIf>) {
    visit(node.condition, plain);
    visit(node.then_branch, plain);
    visit(node.else_branch, plain);
  } else if constexpr (one_of<Kind, CTypeswitch>) {
    visit(node.operand, plain);
    // Each variable covers the body of its own clause; a clause without one passes a null name and
    // binds nothing.
    for (auto& clause : node.cases) visit(clause.body, child_scope{address_of(clause.variable)});
  } else if constexpr (one_of<Kind, CCall>) {
    for (auto& argument : node.arguments) visit(argument, plain);
  } else if constexpr (one_of<Kind, CSequence>) {
    visit(node.first, plain);
    visit(node.second, plain);
  } else if constexpr (one_of<Kind, CComputedElement, CComputedAttribute>) {
    visit(node.name, plain);
    visit(node.content, plain);
  } else if constexpr (one_of<Kind, CDocument, CText, CElement, CAttribute>) {
    visit(node.content, plain);
  } else if constexpr (one_of<Kind, CUnordered, CError, CTreat, CValidate, CCast>) {
    visit(node.operand, plain);
  } else if constexpr (one_of<Kind, CKeyRef>) {
    visit(node.value, plain);
  } else if constexpr (one_of<Kind, CTuple>) {
    for (auto& field : node.fields) visit(field.value, plain);
  } else if constexpr (one_of<Kind, CTupleField>) {
    visit(node.tuple, plain);
  } else {
    // The kinds without children are listed, so that a new kind fails to compile here until its
    // children are dealt with.
    static_assert(one_of<Kind, CEmpty, CVar, CLiteral, CPI, CComment, CTextLiteral, CStep,
                         CAssertSubtype, CAssertIntersect>);
  }
}

struct changed_child {
  std::size_t index;
  cexpr_ptr replacement;
};

// Not inlined, so that the copy of the node takes no room in the frames of a deep recursion.
[[gnu::noinline]] cexpr_ptr with_changes(const cexpr& node, std::vector<changed_child>& changes) {
  cexpr_desc desc = node.desc;
  std::size_t index = 0;
  auto next = changes.begin();
  auto replace = [&](cexpr_ptr& child, const child_scope&) {
    // Changes were noted in visiting order, so their indexes ascend and one cursor is enough. For
    // an if with changes 0 and 2, child 0 takes the first, child 1 does not match, and child 2
    // takes the second.
    if (next != changes.end() && next->index == index) child = std::move(next++->replacement);
    ++index;
  };
  // Works on the copy, so the original node stays as it was for others that hold it.
  std::visit([&](auto& kind) { visit_children(kind, replace); }, desc);
  return rebuild(node, std::move(desc));
}

}  // namespace

void for_each_child(const cexpr& node,
                    function_ref<void(const cexpr_ptr&, const child_scope&)> visit) {
  std::visit([&](const auto& kind) { visit_children(kind, visit); }, node.desc);
}

cexpr_ptr map_children(const cexpr_ptr& node,
                       function_ref<cexpr_ptr(const cexpr_ptr&, const child_scope&)> replace) {
  std::vector<changed_child> changes;
  std::size_t index = 0;
  for_each_child(*node, [&](const cexpr_ptr& child, const child_scope& scope) {
    // `replace` may recurse deeply here, while the node is still only read; the copy is made after
    // all children are done.
    if (cexpr_ptr replacement = replace(child, scope); replacement != child) {
      changes.push_back({index, std::move(replacement)});
    }
    ++index;
  });
  // Without a change the node itself comes back, so in a recursive walk untouched subtrees are
  // shared and not copied.
  return changes.empty() ? node : with_changes(*node, changes);
}

const uqname* variable_read_by(const cexpr& node) {
  // The name lies inside the node, so the pointer must not be kept longer than the node.
  if (const auto* variable = node.as<CVar>()) return &variable->name;
  return node.is<CStep>() ? &kvu_dot() : nullptr;
}

}  // namespace korvu
