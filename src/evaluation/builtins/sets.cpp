// Duplicate removal, the set operators and sorting into document order.
//
// Each operator exists twice, for nodes by identity and for any items by deep equality. All of them
// hash, and keep items in the order of their first appearance.
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "datamodel/deep_hash.hpp"
#include "datamodel/document_order.hpp"
#include "datamodel/equality.hpp"
#include "evaluation/builtins/family.hpp"

namespace korvu::bltin {
namespace {

class node_set {
 public:
  // Whether the node is new.
  bool insert(const item& member) { return ids_.insert(member.get_node().id()).second; }
  bool contains(const item& member) const { return ids_.contains(member.get_node().id()); }

 private:
  std::unordered_set<nodeid> ids_;
};

// Borrows its members.
class value_set {
 public:
  // A NaN is always new, and storing it would only clog its bucket.
  bool insert(const item& member) {
    return datamodel::is_nan(member) || members_.insert(member).second;
  }
  bool contains(const item& member) const { return members_.contains(member); }

 private:
  struct deep_equal {
    bool operator()(const item& a, const item& b) const { return datamodel::item_eq(a, b); }
  };

  std::unordered_set<std::reference_wrapper<const item>, datamodel::deep_hash, deep_equal> members_;
};

template <typename Set>
void unite(const sequence& left, const sequence& right, sequence& result) {
  Set seen;
  for (const sequence* side : {&left, &right}) {
    for (const item& member : *side) {
      if (seen.insert(member)) result.push_back(member);
    }
  }
}

template <typename Set>
void distinct(const sequence& items, sequence& result) {
  unite<Set>(items, {}, result);
}

// The items of `left`, repetitions included, that are or are not in `right`.
template <typename Set, bool IsMember>
void filter(const sequence& left, const sequence& right, sequence& result) {
  Set members;
  for (const item& member : right) members.insert(member);
  for (const item& candidate : left) {
    if (members.contains(candidate) == IsMember) result.push_back(candidate);
  }
}

bool are_nodes(const sequence& items) {
  return std::all_of(items.begin(), items.end(),
                     [](const item& member) { return member.is_node(); });
}

// Atomic values sort by value.
sequence docorder(const sequence& items) {
  sequence sorted = items;
  if (are_nodes(sorted)) {
    datamodel::sort_in_document_order(sorted);
  } else {
    // Unordered values compare as -1 both ways, so only 1 is a safe test.
    const std::span<item> values = sorted.edit();
    std::stable_sort(values.begin(), values.end(), [](const item& a, const item& b) {
      return datamodel::item_compare(b, a) > 0;
    });
  }
  return sorted;
}

sequence distinct_docorder(const sequence& items) {
  sequence sorted;
  if (are_nodes(items)) {
    sorted = items;
    datamodel::sort_distinct_in_document_order(sorted);
  } else {
    distinct<value_set>(docorder(items), sorted);
  }
  return sorted;
}

constexpr std::array table = {
    define<distinct<node_set>>(fn_uri, "distinct-nodes"),
    define<unite<node_set>>(op_uri, "union"),
    define<filter<node_set, true>>(op_uri, "intersect"),
    define<filter<node_set, false>>(op_uri, "except"),
    define<distinct<value_set>>(fn_uri, "distinct-values"),
    define<unite<value_set>>(kvu_uri, "union-values"),
    define<filter<value_set, true>>(kvu_uri, "intersect-values"),
    define<filter<value_set, false>>(kvu_uri, "except-values"),
    define<docorder>(kvu_uri, "docorder"),
    define<distinct_docorder>(kvu_uri, "distinct-docorder"),
};

}  // namespace

family set_functions() { return table; }

}  // namespace korvu::bltin
