/*
 * Links core expressions into programs and runs prologs, statements and updates with them.
 * eval_query first has eval_toplevel bind the globals and fill the keys, then evaluates the
 * statements in order against that one environment. Each expression passes through a
 * linked_expression, whose copies share one constant program, while every run gets its own frame
 * of variables. Deletion is the only update that changes anything, and it acts on the nodes
 * themselves, so the order of statements matters.
 */
#include "evaluation/xaeval.hpp"

#include <algorithm>

#include "datamodel/deletion.hpp"
#include "evaluation/linker.hpp"
#include "evaluation/operations/plain.hpp"
#include "foundations/block_sharing.hpp"
#include "foundations/local_array.hpp"
#include "foundations/memos.hpp"
#include "foundations/overloaded.hpp"

namespace korvu {

struct linked_expression::program {
  linked_program linked;
  std::optional<sequence> context_items;  // the environment's own
  bool share_blocks = true;
  bool remember = true;

  sequence run(const sequence* context) const {
    // Both rules hold as long as these objects live, so they need names: a temporary would end at
    // its semicolon, before the body runs.
    const block_sharing sharing(share_blocks);
    const memo_answers memos(remember);
    // The slots hold pointers and own nothing, so the context must outlive the call to append_to.
    // Slot 0 belongs to $kvu:dot, and null there means that no context was given; the frame
    // therefore needs at least one slot.
    local_array<const sequence*, 32> variables(linked.main.frame_size);
    variables[0] = context;
    sequence result;
    linked.main.body.append_to(variables.data(), result);
    return result;
  }
};

linked_expression::linked_expression(const typing_env& types, const eenv& bindings,
                                     const nsenv& namespaces, const cexpr_ptr& expression,
                                     link_options options) {
  auto built = std::make_shared<program>(
      program{{namespaces, types.schemaenv()}, {}, options.share_blocks, options.remember});
  // The items are copied into the program, so that run() does not depend on the environment still
  // being there.
  if (const sequence* context = bindings.find_variable(kvu_dot())) built->context_items = *context;
  linker::link_program(built->linked, types, bindings, expression, options);
  // Stored only after linking is done. From here on the program is const, which is what lets
  // copies share it.
  program_ = std::move(built);
}

sequence linked_expression::run() const {
  const std::optional<sequence>& context = program_->context_items;
  return program_->run(context ? &*context : nullptr);
}

sequence linked_expression::run(const sequence& context_items) const {
  return program_->run(&context_items);
}

namespace xaeval {
namespace {

void eval_key(const typing_env& types, const eenv& bindings, const nsenv& namespaces,
              const ckey_def& key, link_options options) {
  // Linked once and then run with each node as its context: for 1000 nodes, one link and 1000
  // runs.
  const linked_expression value(types, bindings, namespaces, key.value, options);
  // The index is reached through a shared pointer, so entries added here land in the environment's
  // index although bindings is const.
  const std::shared_ptr<key_index> index = bindings.key(key.name);
  for (const item& next : eval_cexpr(types, bindings, namespaces, key.nodes, options)) {
    index->add(plain::key_value_of(value.run(next)).text(), next);
  }
}

bool is_living_node(const item& target) { return target.is_node() && target.get_node().is_alive(); }

// Deletes all of the targets, or none.
void delete_nodes(const sequence& targets) {
  // The whole list is checked before the first deletion. With targets (a, 3), the 3 is found while
  // a is still in place.
  const item* refused = std::find_if_not(targets.begin(), targets.end(), is_living_node);
  // The data model words the refusal.
  if (refused != targets.end()) return datamodel::delete_node_with_children(*refused);
  // A node listed twice is deleted once, as it is no longer alive on its second turn.
  for (const item& target : targets) {
    // It may have gone with an earlier target.
    if (is_living_node(target)) datamodel::delete_node_with_children(target);
  }
}

}  // namespace

sequence eval_cexpr(const typing_env& types, const eenv& bindings, const nsenv& namespaces,
                    const cexpr_ptr& expression, link_options options) {
  return linked_expression(types, bindings, namespaces, expression, options).run();
}

// Takes the environment by value, so the variables bound here do not appear in the caller's.
eenv eval_toplevel(const typing_env& types, eenv bindings, const nsenv& namespaces,
                   const core_module& module, link_options options) {
  for (const cvar_decl& global : module.variables) {
    // Evaluated before its own name is bound, so a global sees the globals before it but neither
    // itself nor those after it.
    bindings.addevar(global.name, eval_cexpr(types, bindings, namespaces, global.value, options));
  }
  // Keys come after the variables because their expressions may use any global.
  for (const ckey_def& key : module.keys) eval_key(types, bindings, namespaces, key, options);
  return bindings;
}

void eval_cupdate(const typing_env& types, const eenv& bindings, const nsenv& namespaces,
                  const cupdate& statement, link_options options) {
  const auto* simple = std::get_if<csimple_update>(&statement.desc);
  if (!simple) throw error::query(error::Prototype_Error, "No support for complex updates yet");
  match(
      simple->desc, [](const NoUpdate&) {},
      [](const Insert<cexpr_ptr>&) {
        throw error::query(error::Prototype_Error, "Eval: Insert update not supported yet");
      },
      [&](const Delete<cexpr_ptr>& deletion) {
        // The targets are fully evaluated before any node goes, so the deletion cannot disturb the
        // search for them.
        delete_nodes(eval_cexpr(types, bindings, namespaces, deletion.target, options));
      });
}

sequence eval_cstatement(const typing_env& types, const eenv& bindings, const nsenv& namespaces,
                         const cstatement& statement, link_options options) {
  if (const auto* expression = std::get_if<cexpr_ptr>(&statement.desc)) {
    return eval_cexpr(types, bindings, namespaces, *expression, options);
  }
  // std::get relies on a statement being either an expression or an update, and throws for
  // anything else.
  eval_cupdate(types, bindings, namespaces, std::get<cupdate>(statement.desc), options);
  return {};
}

std::vector<sequence> eval_query(const typing_env& types, const eenv& bindings,
                                 const nsenv& namespaces, const core_module& module,
                                 link_options options) {
  const eenv bound = eval_toplevel(types, bindings, namespaces, module, options);
  std::vector<sequence> results;
  results.reserve(module.statements.size());
  // An update adds an empty sequence, so result i belongs to statement i. If a statement throws,
  // the results so far are lost, but deletions already made remain.
  for (const cstatement& statement : module.statements) {
    results.push_back(eval_cstatement(types, bound, namespaces, statement, options));
  }
  return results;
}

}  // namespace xaeval
}  // namespace korvu
