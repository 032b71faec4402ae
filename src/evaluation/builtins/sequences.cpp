// The functions on the positions and the length of a sequence.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "evaluation/builtins/family.hpp"
#include "foundations/error.hpp"
#include "foundations/values/bounded_int.hpp"

namespace korvu::bltin {
namespace {

using slice = std::span<const item>;

// These two take or drop as many of `count` items as there are.
slice take(slice items, std::int64_t count) {
  return items.first(std::clamp<std::int64_t>(count, 0, std::ssize(items)));
}
slice drop(slice items, std::int64_t count) { return items.subspan(take(items, count).size()); }

// Descends when `last` is the smaller.
void range(std::int32_t first, std::int32_t last, sequence& result) {
  if (result.empty()) result.reserve(std::abs(std::int64_t{last} - first) + 1);
  const std::int32_t step = first <= last ? 1 : -1;
  for (std::int32_t value = first; value != last + step; value += step)
    result.push_back(item::of<AtomicInt>(value));
}

std::optional<item> item_at(const sequence& items, std::int32_t position) {
  if (items.empty()) return std::nullopt;
  if (position < 1 || position > std::ssize(items)) {
    throw error::query(error::Wrong_Args,
                       "Invalid position " + std::to_string(position) + " in sequence");
  }
  return items[position - 1];
}

// The first position only.
std::optional<std::int32_t> index_of(const sequence& nodes, const sequence& searched) {
  require_nodes(nodes);
  require_nodes(searched);
  const node wanted = searched.single().get_node();
  const item* found = std::find_if(nodes.begin(), nodes.end(), [&](const item& member) {
    return datamodel::nodeEqual(member.get_node(), wanted);
  });
  if (found == nodes.end()) return std::nullopt;
  return bounded_int::checked(found - nodes.begin() + 1);
}

bool empty(const sequence& items) { return items.empty(); }

bool exists(const sequence& items) { return !items.empty(); }

std::int32_t count(const sequence& items) { return bounded_int::checked(std::ssize(items)); }

// The new items go after the one at `position`. The parts of `target` are appended as sequences,
// so that the result shares its block and grows it in place at either end, as a recursion that
// inserts at the front or the back needs in order to cost linear time.
void insert(const sequence& target, std::int32_t position, const sequence& inserts,
            sequence& result) {
  const std::size_t before = take(target, position).size();
  result.append(target.slice(0, before));
  result.append(inserts);
  result.append(target.slice(before));
}

// Removing the first or the last item shares the others.
void remove(const sequence& target, std::int32_t position, sequence& result) {
  const std::size_t before = take(target, position - 1).size();
  result.append(target.slice(0, before));
  result.append(target.slice(drop(target, position).data() - target.data()));
}

// A start below 1 does not use up any of the length. The result shares the items.
sequence subsequence_from(const sequence& items, std::int32_t start) {
  return items.slice(drop(items, start - 1).data() - items.data());
}

sequence subsequence(const sequence& items, std::int32_t start, std::int32_t length) {
  const slice kept = take(drop(items, start - 1), length);
  return items.slice(kept.data() - items.data(), kept.size());
}

const sequence& unique(const sequence& items) {
  if (items.size() != 1)
    throw error::query(error::Wrong_Args, "Function [unique]: not a singleton item");
  return items;
}

const sequence& optional(const sequence& items) {
  if (items.size() > 1)
    throw error::query(error::Wrong_Args, "Function [optional]: more than one item");
  return items;
}

constexpr std::array table = {
    define<range>(op_uri, "to"),
    define<item_at>(fn_uri, "item-at"),
    define<index_of>(fn_uri, "index-of"),
    define<empty>(fn_uri, "empty"),
    define<exists>(fn_uri, "exists"),
    define<count>(fn_uri, "count"),
    define<insert>(fn_uri, "insert"),
    define<remove>(fn_uri, "remove"),
    define<subsequence_from>(fn_uri, "subsequence"),
    define<subsequence>(fn_uri, "subsequence"),
    define<unique>(kvu_uri, "unique"),
    define<optional>(kvu_uri, "optional"),
};

}  // namespace

family sequence_functions() { return table; }

}  // namespace korvu::bltin
