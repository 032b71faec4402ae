// FLWR expressions. Without an order, the clauses simply nest. With one, they yield a stream of
// tuples that holds their variables; the keys and the result read them back as fields.
#include <algorithm>

#include "foundations/overloaded.hpp"
#include "normalization/mapping/expression_mapper.hpp"
#include "normalization/mapping/fresh_variables.hpp"

namespace korvu::mapping {
namespace {

// Each name once, at the place of its last binding.
std::vector<uqname> all_flwr_bindings(const std::vector<fl_expr>& clauses) {
  // Scanning backwards and keeping the first sight of a name finds its last binding, and the
  // reversal restores the written order. For `for $x at $i, let $y, let $x` the scan collects x,
  // y, i and the result is i, y, x.
  std::vector<uqname> names;
  variable_set seen;
  const auto add = [&](const uqname& name) {
    if (seen.insert(name).second) names.push_back(name);
  };
  for (auto clause = clauses.rbegin(); clause != clauses.rend(); ++clause) {
    std::visit([&](const auto& binder) { add(binder.variable); }, clause->desc);
    const auto* loop = std::get_if<For>(&clause->desc);
    // The position is added after the loop's variable, so once the list is reversed it stands just
    // before it.
    if (loop && loop->position) add(*loop->position);
  }
  std::reverse(names.begin(), names.end());
  return names;
}

// Built as the innermost body of the clauses, where each name means its last binding. A field has
// the same name as the variable it stores.
cexpr_ptr tuple_of(const core_builder& build, const std::vector<uqname>& names) {
  std::vector<tuple_field> fields;
  fields.reserve(names.size());
  for (const uqname& name : names) fields.push_back({name, build.var(name)});
  return build.make<CTuple>(std::move(fields));
}

// Pairs each name with a read of the field of that name from the tuple variable. Sort keys and
// results lie outside the clauses that bind the names, so they can reach the values only in this
// way.
std::vector<variable_replacement> fields_of(const core_builder& build, const uqname& tuple,
                                            const std::vector<uqname>& names) {
  std::vector<variable_replacement> fields;
  fields.reserve(names.size());
  for (const uqname& name : names) {
    fields.push_back({name, build.make<CTupleField>(build.var(tuple), name)});
  }
  return fields;
}

// What a binding yields when the where clause rejects it.
cexpr_ptr rejection(const cexpr& where, bool is_ordered) {
  return is_ordered ? rebuild(where, CTuple{}) : rebuild(where, CEmpty{});
}

[[gnu::noinline]] cexpr_ptr with_body(const cexpr& clause, cexpr_ptr body) {
  // The body is set in a copy of the description, so the clause node itself stays unchanged. A
  // clause must be a CFor or a CLet, as map_fl_expr makes them; std::get throws for anything else.
  cexpr_desc desc = clause.desc;
  auto* loop = std::get_if<CFor>(&desc);
  (loop ? loop->body : std::get<CLet>(desc).body) = std::move(body);
  return rebuild(clause, std::move(desc));
}

}  // namespace

// A for or a let whose body is still missing.
cexpr_ptr expression_mapper::map_fl_expr(const fl_expr& clause) const {
  // A clause is not an expression of its own, so its node has no origin, only a location. The null
  // body is filled in by with_body before the node leaves map_clauses.
  const core_builder build(nullptr, clause.loc);
  return match(
      clause.desc,
      [&](const Let& let) {
        cexpr_ptr value = map_expr(let.value);
        return build.make<CLet>(resolved(let.type), let.variable, std::move(value), nullptr);
      },
      [&](const For& loop) {
        cexpr_ptr input = map_expr(loop.input);
        return build.make<CFor>(resolved(loop.type), loop.variable, loop.position, std::move(input),
                                nullptr);
      });
}

// Maps the clauses from the last to the first, then the where clause, then the body.
cexpr_ptr expression_mapper::map_clauses(const core_builder& build, const flwr_clauses& clauses,
                                         function_ref<cexpr_ptr()> map_body) const {
  if (clauses.bindings.empty()) {
    throw error::query(error::Internal_Error, "FLWR expression without FOR or LET");
  }
  // Holds the clauses from last to first, and the wrapping loop below runs in the same order, so
  // the first clause ends up outermost. `for $x in A let $y := B where C return D` becomes for $x
  // in A, let $y := B, if C then D else empty, with the parts mapped in the order B, A, C, D.
  cexpr_list innermost_first;
  for (auto clause = clauses.bindings.rbegin(); clause != clauses.bindings.rend(); ++clause) {
    innermost_first.push_back(map_fl_expr(*clause));
  }
  const cexpr_ptr where = clauses.where ? map_expr(clauses.where) : nullptr;
  // The body comes as a callback so that it is mapped only now, after the clauses and the where
  // clause, and its fresh variables are numbered after theirs.
  cexpr_ptr body = map_body();
  if (where) {
    // The condition is passed without a move because the rejection is made from the same node
    // within this call.
    body =
        build.conditional(where, std::move(body), rejection(*where, clauses.order_by.has_value()));
  }
  for (const cexpr_ptr& clause : innermost_first) body = with_body(*clause, std::move(body));
  return body;
}

// Sorting is stable, so sorting by the minor keys first gives the order of all of them.
cexpr_ptr expression_mapper::map_sort_specs(const sort_clause& order, const uqname& tuple,
                                            const replacements& fields, cexpr_ptr stream,
                                            const finfo& loc) const {
  // Each pass wraps the stream so far, which leaves the first key as the outermost sort. Take the
  // pairs (2,1), (1,2), (1,1): sorting by the second part gives (2,1), (1,1), (1,2), and then by
  // the first gives (1,1), (1,2), (2,1).
  for (auto spec = order.specs.rbegin(); spec != order.specs.rend(); ++spec) {
    const core_builder build(spec->key, loc);
    // The key is mapped with the clause variables in it, and these are then replaced by fields of
    // the tuple that the sort binds. All the sorts bind the same variable, so one list of
    // replacements serves them all.
    cexpr_ptr key = build.atomization(substitute_vars(fields, map_expr(spec->key)));
    stream = build.make<CSort>(tuple, std::move(stream), order.stability, std::move(key),
                               spec->direction, spec->empty_order);
  }
  return stream;
}

cexpr_ptr expression_mapper::map_ordered_flwr(const core_builder& build, const Flwr& source) const {
  // The same list makes the tuples and the reads of their fields, so a field that is read is one
  // that was stored.
  const std::vector<uqname> names = all_flwr_bindings(source.clauses.bindings);
  cexpr_ptr stream = map_clauses(build, source.clauses, [&] { return tuple_of(build, names); });
  // Drawn after the clauses and before the keys and the result, which fixes its number. The sorts
  // and the final loop all bind this one variable.
  const uqname tuple = maputil::gen_new_var();
  const replacements fields = fields_of(build, tuple, names);
  stream = map_sort_specs(*source.clauses.order_by, tuple, fields, std::move(stream), build.loc());
  return build.make<CForTuple>(tuple, std::move(stream),
                               substitute_vars(fields, map_expr(source.result)));
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Flwr& source) const {
  if (source.clauses.order_by) return map_ordered_flwr(build, source);
  return map_clauses(build, source.clauses, [&] { return map_expr(source.result); });
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Sort& source) const {
  // A sort is rewritten on the surface as a loop over its input that binds the dot variable,
  // orders by the same clause and returns the dot. A Dot in a key maps to that variable, so it is
  // replaced by a tuple field like any other.
  const fl_expr each_item{For{std::nullopt, kvu_dot(), std::nullopt, source.input}, build.loc()};
  const flwr_clauses clauses{{each_item}, nullptr, source.clause};
  return map_expr(fmkexpr(Flwr{clauses, fmkexpr(Var{kvu_dot()}, build.loc())}, build.loc()));
}

CForTupleUpdate expression_mapper::map_flwr_update(const FlwrUpdate& source,
                                                   const finfo& loc) const {
  const core_builder build(nullptr, loc);
  const std::vector<uqname> names = all_flwr_bindings(source.clauses.bindings);
  cexpr_ptr stream = map_clauses(build, source.clauses, [&] { return tuple_of(build, names); });
  // The tuple is bound to the dot variable here, not to a fresh one. The stream consists of tuples
  // even without an order, because the updates read the clause variables as fields.
  const replacements fields = fields_of(build, kvu_dot(), names);
  if (source.clauses.order_by) {
    stream = map_sort_specs(*source.clauses.order_by, kvu_dot(), fields, std::move(stream), loc);
  }
  CForTupleUpdate loop{kvu_dot(), std::move(stream), {}};
  for (const simple_update& each : source.updates) {
    loop.updates.push_back(map_simple_update(each, fields));
  }
  return loop;
}

}  // namespace korvu::mapping
