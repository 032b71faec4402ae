// A chain of steps as one operation.
//
// Normalisation makes a loop of each "/" and sorts what goes in and what comes out. Here the nodes
// of one tree go through the steps together, as plain indexes, and are sorted once at the end.
#include <algorithm>

#include "datamodel/axes.hpp"
#include "datamodel/document_order.hpp"
#include "datamodel/node_values.hpp"
#include "evaluation/fused/fusion.hpp"
#include "evaluation/fused/item_kinds.hpp"
#include "evaluation/fused/join.hpp"
#include "evaluation/fused/path_step.hpp"
#include "evaluation/operations/plain.hpp"
#include "evaluation/xerror.hpp"

namespace korvu::fused {
namespace {

// Bounds the search at each predicate of a long chain.
constexpr std::size_t most_predicates = 16;

const cexpr_ptr* sorted_operand(const cexpr_ptr& expression) {
  return operand_of(expression, namespaces::kvu_uri, "distinct-docorder");
}

// Strips the calls that sort into document order, and tells whether there were any.
bool strip_sorting(cexpr_ptr& expression) {
  bool was_sorted = false;
  for (; const cexpr_ptr* inner = sorted_operand(expression); was_sorted = true)
    expression = *inner;
  return was_sorted;
}

struct step_shape {
  const CStep* step = nullptr;
  bool is_sorted = false;
  std::vector<filter_shape> filters = {};
  cexpr_ptr expression = {};  // what stands for a step without being one
};

std::optional<step_shape> as_step(survey& facts, cexpr_ptr expression) {
  step_shape shape{nullptr, strip_sorting(expression)};
  const bool is_sorted_in_the_end = shape.is_sorted;
  while (std::optional<filter_shape> filter = as_filter(facts, expression)) {
    if (shape.filters.size() == most_predicates) return std::nullopt;
    // What is printed must be printed once for each loop, in its turn.
    if (facts.depends(filter->test, dependence::prints)) return std::nullopt;
    expression = filter->input;
    shape.is_sorted = strip_sorting(expression);
    shape.filters.push_back(std::move(*filter));
  }
  shape.step = expression->as<CStep>();
  if (!shape.step || shape.step->direction == axis::namespace_) return std::nullopt;
  // A reverse step is sorted before its predicates, or else not at all.
  const bool sorts_late = !shape.is_sorted && (is_sorted_in_the_end || shape.filters.size() > 1);
  if (sorts_late && !forward_axis(shape.step->direction)) return std::nullopt;
  std::reverse(shape.filters.begin(), shape.filters.end());
  return shape;
}

// Whether the expression is certain to give exactly one item.
bool is_one_item(const model_ptr& type) {
  if (!type) return false;
  if (const auto* either = type->as<ChoiceModel>())
    return is_one_item(either->left) && is_one_item(either->right);
  return type->is<TextModel>() || type->is<AttributeRef>() || type->is<LocalAttribute>() ||
         type->is<ElementRef>() || type->is<LocalElement>() || type->is<AtomicModel>() ||
         type->is<DocumentModel>();
}

// A loop whose body takes nothing from it but the context item. Static typing makes a loop over one
// item a let, which means the same.
std::optional<focus_loop> as_slash(survey& facts, const cexpr_ptr& expression) {
  if (const CLet* single = untyped_let_of(expression, kvu_dot())) {
    if (!is_one_item(single->value->certain_type())) return std::nullopt;
    return focus_loop{single->value, false, std::nullopt, single->body};
  }
  std::optional<focus_loop> loop = as_focus_loop(facts, expression);
  if (!loop) return std::nullopt;
  const bool counts = loop->position && (loop->position != kvu_position() ||
                                         facts.depends(loop->body, dependence::on_position));
  const bool measures = loop->binds_last && facts.depends(loop->body, dependence::on_last);
  return counts || measures ? std::nullopt : loop;
}

struct path_shape {
  cexpr_ptr start;  // null for the context item
  std::vector<step_shape> steps;
  bool is_sorted;

  // Any expression will do for a step once a real one has made sure that the context is a node.
  bool add_step(survey& facts, const cexpr_ptr& expression) {
    if (std::optional<step_shape> next = as_step(facts, expression)) {
      steps.push_back(std::move(*next));
      return true;
    }
    if (steps.empty() || facts.depends(expression, dependence::prints) ||
        !stays_in_tree(facts, expression)) {
      return false;
    }
    steps.push_back({.expression = expression});
    return true;
  }
};

// Paths nest to the right: start/(step/(step/step)). The sorts between the steps can be left out,
// because they flow into the sort of the whole.
std::optional<path_shape> as_path(survey& facts, cexpr_ptr rest) {
  path_shape path{nullptr, {}, sorted_operand(rest) || facts.is_sorted_later(rest)};
  while (path.is_sorted && !as_step(facts, rest)) {
    cexpr_ptr unsorted = rest;
    strip_sorting(unsorted);
    const std::optional<focus_loop> slash = as_slash(facts, unsorted);
    if (!slash) break;
    if (!path.add_step(facts, slash->input)) {
      if (path.start || !path.steps.empty()) return std::nullopt;
      path.start = slash->input;
    }
    rest = slash->body;
  }
  return path.add_step(facts, rest) ? std::optional(std::move(path)) : std::nullopt;
}

bool is_step_on(const step_shape& shape, axis direction) {
  return shape.step && shape.step->direction == direction;
}

// descendant-or-self::node()/child::...
bool is_double_slash(const step_shape& first, const step_shape& second) {
  if (!is_step_on(first, axis::descendant_or_self) || !is_step_on(second, axis::child))
    return false;
  const auto* kind = std::get_if<KindTest>(&first.step->test);
  return first.filters.empty() && kind && kind->kind == KindTest::node;
}

path_step link_step(linker& state, const step_shape& shape) {
  if (!shape.step) return {.expression = state.link_with(kvu_dot(), shape.expression)};
  const axis direction = shape.step->direction;
  path_step step{.direction = direction,
                 .filter = node_filter(direction, shape.step->test),
                 .is_sorted = shape.is_sorted};
  for (const filter_shape& filter : shape.filters) step.predicates.emplace_back(state, filter);
  return step;
}

std::vector<path_step> link_steps(linker& state, const std::vector<step_shape>& shapes) {
  std::vector<path_step> steps;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const bool from_descendants =
        i + 1 < shapes.size() && is_double_slash(shapes[i], shapes[i + 1]);
    if (from_descendants) ++i;
    steps.emplace_back(link_step(state, shapes[i])).from_descendants = from_descendants;
  }
  bool can_fail = false;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    can_fail |= step->can_fail();
    step->order_matters = can_fail;
  }
  return steps;
}

class path final : public operation {
 public:
  path(linker& state, const path_shape& shape)
      : path(state, shape.start ? state.link(shape.start) : plain::link_variable(state, kvu_dot()),
             !shape.start, shape) {}
  // The steps of the shape from nodes that `start` gives.
  path(linker& state, operand start, bool starts_at_context, const path_shape& shape)
      : start_(std::move(start)),
        starts_at_context_(starts_at_context),
        is_sorted_(shape.is_sorted),
        steps_(link_steps(state, shape.steps)),
        is_one_forward_step_(steps_.size() == 1 && !steps_[0].expression &&
                             steps_[0].predicates.empty() && !steps_[0].from_descendants &&
                             forward_axis(steps_[0].direction)) {}

  void append_to(frame variables, sequence& out) const override {
    sequence scratch;
    const std::span<const item> starts = starts_of(variables, scratch);
    if (!is_direct(starts)) return append_from(variables, starts, out);
    visit_directly(starts, [&](place found) { out.push_back({found.owner, found.index}); });
  }

  const sequence& atomized(frame variables, sequence& scratch) const override {
    sequence held;
    const std::span<const item> starts = starts_of(variables, held);
    if (is_direct(starts)) {
      visit_directly(starts, [&](place found) { datamodel::append_typed_value(found, scratch); });
      return scratch;
    }
    append_from(variables, starts, scratch);
    return atomize(scratch, scratch);
  }

  std::size_t count(frame variables, std::size_t enough) const override {
    sequence scratch;
    std::span<const item> starts = starts_of(variables, scratch);
    if (is_direct(starts)) {
      std::size_t found = 0;
      datamodel::visit_axis(steps_[0].direction, starts[0].locate(), steps_[0].filter,
                            [&](node_index) { return ++found < enough; });
      return found;
    }
    index_list nodes;
    const tree* owner = take_run(starts, nodes);
    if (!owner) return 0;
    if (starts.empty()) {
      // Stopping early could overlook a deleted node.
      follow(variables, *owner, nodes, 0, owner->has_deletions() ? all_of_them : enough);
      return nodes.size();
    }
    sequence all;
    append_run(variables, *owner, nodes, all);
    append_from(variables, starts, all);
    datamodel::sort_distinct_in_document_order(all);
    return all.size();
  }

  bool effective_boolean(frame variables) const override { return count(variables, 1) != 0; }

 private:
  std::span<const item> starts_of(frame variables, sequence& scratch) const {
    const sequence& starts = start_.view(variables, scratch);
    if (starts_at_context_) starts.single();
    return starts;
  }

  // Whether the axis alone gives the result, as it does for the commonest paths: @a and $x/b.
  bool is_direct(std::span<const item> starts) const {
    return is_one_forward_step_ && starts.size() == 1 && starts[0].is_node();
  }

  template <typename Visit>
  void visit_directly(std::span<const item> starts, Visit visit) const {
    const place from = starts[0].locate();
    datamodel::visit_axis(steps_[0].direction, from, steps_[0].filter, [&](node_index found) {
      visit(place{from.owner, found});
    });
  }

  void append_from(frame variables, std::span<const item> starts, sequence& out) const {
    const std::size_t first = out.size();
    std::size_t runs = 0;
    index_list nodes;
    for (; const tree* owner = take_run(starts, nodes); ++runs) {
      append_run(variables, *owner, nodes, out);
    }
    if (runs > 1) datamodel::sort_distinct_in_document_order(out, first);
  }

  // Takes the leading nodes that lie in one tree, which it returns; null when none is left. A
  // constructed node opens a run, so that it is not numbered before its turn.
  const tree* take_run(std::span<const item>& starts, index_list& nodes) const {
    const axis first_axis = steps_[0].direction;
    const tree* owner = nullptr;
    nodes.clear();
    for (; !starts.empty(); starts = starts.subspan(1)) {
      if (!starts[0].is_node()) continue;
      if (starts[0].get_node().pending()) {
        if (first_axis == axis::parent || first_axis == axis::ancestor) continue;
        if (owner) break;
      }
      const place where = starts[0].locate();
      if (owner && owner != &where.owner) break;
      owner = &where.owner;
      nodes.push_back(where.index);
    }
    if (nodes.size() > 1) remove_repeats(nodes);
    return owner;
  }

  void append_run(frame variables, const tree& owner, index_list& nodes, sequence& out) const {
    follow(variables, owner, nodes, 0, all_of_them);
    if (is_sorted_ && !std::is_sorted(nodes.begin(), nodes.end())) {
      std::stable_sort(nodes.begin(), nodes.end());
    }
    for (const node_index found : nodes) out.push_back({owner, found});
  }

  // Replaces the nodes by what the steps from `first` on lead to.
  void follow(frame variables, const tree& owner, index_list& nodes, std::size_t first,
              std::size_t enough) const {
    index_list found;
    for (std::size_t i = first; i < steps_.size() && !nodes.empty(); ++i) {
      const bool is_last = i + 1 == steps_.size();
      found.clear();
      // Loops would have finished the path from the earlier contexts first, and any error on that
      // way comes before this one.
      try {
        steps_[i].apply(variables, owner, nodes, found, is_last ? enough : all_of_them);
      } catch (const error::query&) {
        follow(variables, owner, found, i + 1, all_of_them);
        throw;
      } catch (const xerror::xquery_error&) {
        follow(variables, owner, found, i + 1, all_of_them);
        throw;
      }
      nodes.swap(found);
    }
  }

  operand start_;
  bool starts_at_context_;
  bool is_sorted_;
  std::vector<path_step> steps_;
  bool is_one_forward_step_;
};

// The steps from `first` on, from the nodes that the join passes. Where it declines, `whole` runs
// instead, so that an error comes as the plain loops would give it. The passing nodes are held in a
// slot of a name that the path does not read.
operand with_later_steps(linker& state, join joined, operand whole, const path_shape& shape,
                         std::size_t first) {
  path_shape after = shape;
  after.steps.erase(after.steps.begin(), after.steps.begin() + static_cast<std::ptrdiff_t>(first));
  const linker::scope held(state, kvu_sequence());
  operand later =
      make_operand<path>(state, plain::link_variable(state, kvu_sequence()), false, after);
  return make_action([joined = std::move(joined), whole = std::move(whole),
                      later = std::move(later),
                      passing = held.bound()](frame variables, sequence& out) {
    sequence passed;
    sequence unused;
    const auto keep = [&](std::size_t, const item& node) { passed.push_back(node); };
    if (!joined.select(variables, keep, unused)) return whole.append_to(variables, out);
    variables[passing] = &passed;
    later.append_to(variables, out);
  });
}

// The filters of a step, in an order that gives the same nodes, the last of them one that a join
// serves.
struct joined_filters {
  std::vector<filter_shape> filters;
  join_shape test;
};

// A filter that ignores the position may move past filters that judge each node alone, and a
// conjunction of a join with another condition may be split in two (as_split_join). The join then
// sees the nodes that the filters before it pass from every context at once. Filters that move
// before it see nodes that it would reject, which is why they must not construct: where one fails,
// the join declines, and the path runs as written.
std::optional<joined_filters> with_join_last(linker& state, std::vector<filter_shape> filters) {
  bool later_alone = true;
  for (std::size_t j = filters.size(); j-- > 0 && later_alone;) {
    filter_shape& filter = filters[j];
    if (std::optional<join_shape> test = as_join(state.facts(), filter)) {
      std::rotate(filters.begin() + static_cast<std::ptrdiff_t>(j),
                  filters.begin() + static_cast<std::ptrdiff_t>(j) + 1, filters.end());
      return joined_filters{std::move(filters), std::move(*test)};
    }
    if (std::optional<split_join> split = as_split_join(state, filter)) {
      filter = std::move(split->other);
      filters.push_back(std::move(split->joined));
      return joined_filters{std::move(filters), std::move(split->test)};
    }
    later_alone = judges_alone(state, filter);
  }
  return std::nullopt;
}

// A predicate that ignores positions may as well filter the nodes of the whole path up to its step,
// which it can then take from an index. The later steps start from what passes. The start of the
// path is evaluated once, for the join and for the path that runs where it declines, which may
// then not find it again: a call's last read of its argument takes the value.
std::optional<operand> join_a_predicate(linker& state, const cexpr_ptr& expression,
                                        const path_shape& shape) {
  if (!shape.is_sorted) return std::nullopt;
  const bool may_hold_nodes = !state.facts().depends(expression, dependence::on_sequence);
  for (std::size_t i = 0; i < shape.steps.size(); ++i) {
    if (i + 1 < shape.steps.size() && !may_hold_nodes) continue;
    const step_shape& step = shape.steps[i];
    if (!step.step || step.filters.empty()) continue;
    std::optional<joined_filters> reordered = with_join_last(state, step.filters);
    if (!reordered) continue;
    path_shape through = shape;
    through.steps.resize(i + 1);
    path_shape before = through;
    before.steps.back().filters = std::move(reordered->filters);
    before.steps.back().filters.pop_back();

    const std::size_t first_read = state.loops().reads_so_far();
    std::optional<operand> start;
    std::optional<linker::scope> held;
    if (shape.start) {
      start = state.link(shape.start);
      held.emplace(state, handed_input());
    }
    const auto from_start = [&](const path_shape& part) {
      if (!held) return make_operand<path>(state, part);
      return make_operand<path>(state, plain::link_variable(state, handed_input()), false, part);
    };
    std::optional<join> joined =
        join::link(state, expression, reordered->test, kvu_dot(), std::nullopt,
                   {expression, from_start(before), first_read, false,
                    held ? std::optional(held->bound()) : std::nullopt});
    if (!joined) return std::nullopt;
    operand joining =
        i + 1 == shape.steps.size()
            ? with_join(std::move(*joined), from_start(through))
            : with_later_steps(state, std::move(*joined), from_start(shape), shape, i + 1);
    if (!held) return joining;
    return make_action([start = std::move(*start), joining = std::move(joining),
                        slot = held->bound()](frame variables, sequence& out) {
      sequence scratch;
      variables[slot] = &start.view(variables, scratch);
      joining.append_to(variables, out);
    });
  }
  return std::nullopt;
}

}  // namespace

std::optional<operand> fuse_path(linker& state, const cexpr_ptr& expression) {
  const std::optional<path_shape> shape = as_path(state.facts(), expression);
  if (!shape) return std::nullopt;
  if (std::optional<operand> joined = join_a_predicate(state, expression, *shape)) return joined;
  return make_operand<path>(state, *shape);
}

}  // namespace korvu::fused
