// Contexts, compilation and evaluation.
//
// A context holds a normalised prolog. Expressions are normalised under the prolog's own typing
// environment, and run under a prepared one, in which generic functions have become their variants.
#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "evaluation/xaeval.hpp"
#include "foundations/names/resolve.hpp"
#include "parsing/query/parseutil.hpp"
#include "toplevel/api/boundary.hpp"
#include "toplevel/api/context_state.hpp"
#include "toplevel/loading.hpp"

namespace korvu::api {

// Prepared once by compile_query_file and then shared as const by the CompiledContext and the
// expressions compiled with it.
struct detail::compiled_context_state {
  query_env env;
};

// The unlinked expression is kept beside the linked one so that linked_for can link it again for
// another context. Holding home keeps that state alive, so its address stays a valid mark of
// identity.
struct detail::expression_state {
  cexpr_ptr expression;
  std::shared_ptr<const compiled_context_state> home;
  linked_expression linked;  // for the context that it was compiled with
};

namespace {

Context context_of(context_prolog prolog) {
  return Context(std::make_shared<const detail::context_state>(
      detail::context_state{std::make_shared<const context_prolog>(std::move(prolog)), {}}));
}

using detail::host_binding;

// Oldest first, and of each name only the newest binding. A host's names have no prefix, so
// their local names tell them apart.
std::vector<external_variable> visible_bindings(const host_binding* newest) {
  // For x=1, y=2, x=3 the list reads x=3, y=2, x=1. The walk keeps x=3 and y=2, drops x=1 because
  // x has been seen, and the reversal gives y=2, x=3. The views in seen refer to names inside the
  // list, which the caller keeps alive.
  std::vector<external_variable> visible;
  std::unordered_set<std::string_view> seen;
  for (const host_binding* at = newest; at; at = at->older.get()) {
    if (seen.insert(at->variable.name.local).second) visible.push_back(at->variable);
  }
  std::ranges::reverse(visible);
  return visible;
}

// A host that rebinds a name in a loop must not keep every earlier value alive. So once the list
// has grown to twice its length without hidden bindings, it is made anew without them: each
// binding is then copied a bounded number of times on average.
ref<const host_binding> with_binding(const ref<const host_binding>& newest,
                                     external_variable added) {
  // With no clean length yet, the limit is 8. Eight bindings of x are simply linked; the ninth
  // finds a length of 8, and the list is remade with the new x alone, length 1 and clean length 1.
  // The next limit is 2 * 1 + 8 = 10.
  const std::size_t clean_length = newest ? newest->length_when_clean : 0;
  if (!newest || newest->length < 2 * clean_length + 8)
    return make_ref<host_binding>(std::move(added), newest, clean_length);
  std::vector<external_variable> kept = visible_bindings(newest.get());
  // The old binding of the added name is now hidden as well. It has to go before the new one is
  // appended, or the remade list would not be clean.
  std::erase_if(kept, [&](const external_variable& old) { return old.name == added.name; });
  kept.push_back(std::move(added));
  ref<const host_binding> list;
  // Built from the oldest on, so that the last one made is the newest. Each node records its own
  // length as clean. The previous list is left untouched, since other contexts may still hold it.
  for (external_variable& each : kept)
    list = make_ref<host_binding>(std::move(each), list, (list ? list->length : 0) + 1);
  return list;
}

// The prolog is a separate argument because compile_query_file passes the query's extended one,
// while the host's bindings still come from the context.
query_env prepare(const context_prolog& prolog, const Context& context) {
  return toputils::init_query_env(prolog.typing.schemaenv(), prolog.namespaces, prolog.module,
                                  visible_bindings(context.state()->bindings.get()));
}

linked_expression link(const query_env& env, const cexpr_ptr& expression) {
  return {env.types, env.bindings, env.namespaces, expression};
}

// The context items are converted and the environment prepared before parse is called, so a null
// item is reported ahead of a syntax error. The environment is prepared anew on each call;
// compile_query_file avoids that for queries run repeatedly.
Items eval_query(const Context& context, const Items& context_items,
                 function_ref<expr_ptr()> parse) {
  return for_host([&] {
    const context_prolog& prolog = *context.state()->prolog;
    const sequence dot = to_sequence(context_items);
    const query_env env = prepare(prolog, context);
    return to_objects(
        link(env, mapping::map_expr(prolog.namespaces, prolog.typing, parse())).run(dot));
  });
}

// Compares the addresses of the states, not their contents. With any context but its home, the
// expression is linked again on each call and takes its types, bindings and namespaces from the
// context given.
linked_expression linked_for(const CompiledContext& context, const CompiledExpression& compiled) {
  const detail::expression_state& state = *compiled.state();
  return state.home == context.state() ? state.linked
                                       : link(context.state()->env, state.expression);
}

}  // namespace

// A local static is initialised once, even when threads race for it. If loading throws, it stays
// uninitialised and the next call tries again.
const Context& default_context() {
  static const Context context =
      for_host([] { return context_of(toputils::load_context_default()); });
  return context;
}

Context build_context_from_file(const std::string& file_name) {
  return for_host([&] { return context_of(toputils::load_context_file(file_name)); });
}

Context build_context_from_string(std::string_view text) {
  return for_host([&] { return context_of(toputils::load_context_string(text)); });
}

// The context given is not changed: the new one shares its prolog and links one more binding in
// front of its list, so both remain usable.
Context add_variable_binding_to_context(const Context& context, std::string_view name,
                                        const Items& value) {
  return for_host([&] {
    // The whole text becomes the local name and is not split at a colon. All host names get this
    // same prefix, which visible_bindings relies on when it compares local names alone.
    const uqname variable{DefaultElementPrefix, std::string(name)};
    detail::context_state state{
        context.state()->prolog,
        with_binding(context.state()->bindings, {variable, to_sequence(value)})};
    return Context(std::make_shared<const detail::context_state>(std::move(state)));
  });
}

Items eval_query_string(const Context& context, const Items& context_items, std::string_view text) {
  return eval_query(context, context_items,
                    [&] { return parseutil::parseStringFXQueryExpr(text); });
}

Items eval_query_file(const Context& context, const Items& context_items,
                      const std::string& file_name) {
  return eval_query(context, context_items, [&] { return parseutil::parseFXQueryExpr(file_name); });
}

// The call is built as a core expression, whose arguments must be expressions too. So each
// argument is bound to a global variable and the call refers to it by name.
Items eval_xquery_fun(const Context& context, std::string_view function_name,
                      const std::vector<Items>& arguments) {
  return for_host([&] {
    const context_prolog& prolog = *context.state()->prolog;
    query_env env = prepare(prolog, context);

    std::vector<external_variable> values;
    cexpr_list references;
    for (const Items& argument : arguments) {
      // The size is read before the push, so the arguments are named _root_var0, _root_var1 and so
      // on, in order.
      const uqname variable{DefaultElementPrefix, "_root_var" + std::to_string(values.size())};
      values.push_back({variable, to_sequence(argument)});
      references.push_back(fmkcexpr(CVar{variable}, nullptr, bogus_finfo));
    }
    // Has to come before link, which hands over the environment's bindings. This env belongs to
    // the current call, so the variables do not show up in the host's context.
    toputils::add_global_variables(env, values);

    const rqname function = resolve::resolve_function_qname(
        prolog.namespaces, namespaces::uqname_function_of_string(function_name));
    const cexpr_ptr call =
        maputil::map_function_app(function, references, nullptr, bogus_finfo, prolog.typing);
    return to_objects(link(env, call).run());
  });
}

// The query's prolog is laid over the context's, and the environment is prepared once for all its
// expressions. The context given is left as it was.
CompiledQuery compile_query_file(const Context& context, const std::string& file_name) {
  return for_host([&] {
    const context_prolog query =
        mapping::map_extension(*context.state()->prolog, parseutil::parseFXQuery(file_name));
    // Made before the expressions because each of them holds it and is linked against the
    // environment inside it.
    const auto home = std::make_shared<const detail::compiled_context_state>(
        detail::compiled_context_state{prepare(query, context)});

    CompiledQuery compiled{CompiledContext(home), {}};
    for (const cstatement& each : query.module.statements) {
      // Statements that are not expressions are passed over. The rest keep their order in the
      // query, and a query without any gives an empty list.
      if (const auto* expression = std::get_if<cexpr_ptr>(&each.desc)) {
        compiled.expressions.emplace_back(std::make_shared<const detail::expression_state>(
            detail::expression_state{*expression, home, link(home->env, *expression)}));
      }
    }
    return compiled;
  });
}

// The context need not be the one compiled with the expression; linked_for decides whether the
// stored link can be used.
Items eval_compiled_query_expr(const CompiledContext& context, const Items& context_items,
                               const CompiledExpression& expression) {
  return for_host(
      [&] { return to_objects(linked_for(context, expression).run(to_sequence(context_items))); });
}

// Calls run without a dot, which is not the same call as passing an empty list of context items to
// the function above.
Items eval_compiled_query_expr_no_dot(const CompiledContext& context,
                                      const CompiledExpression& expression) {
  return for_host([&] { return to_objects(linked_for(context, expression).run()); });
}

}  // namespace korvu::api
