#include "evaluation/fused/join.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation/cast.hpp"
#include "evaluation/fused/comparison_shape.hpp"
#include "evaluation/fused/item_kinds.hpp"
#include "evaluation/fused/shapes.hpp"
#include "evaluation/operations/plain.hpp"
#include "evaluation/xerror.hpp"
#include "foundations/assertion.hpp"
#include "foundations/open_table.hpp"
#include "foundations/syntax/substitution.hpp"
#include "foundations/values/comparisons.hpp"

namespace korvu::fused {
namespace {

using index_list = std::vector<std::uint32_t>;

// The types of the typed variants whose values the index keys exactly.
bool has_exact_keys(const pair_rules& rules) {
  switch (rules.promoted_to.value_or(AtomicString)) {
    case AtomicInt:
    case AtomicInteger:
    case AtomicDecimal:
    case AtomicFloat:
    case AtomicDouble:
    case AtomicString:
    case AtomicBoolean:
    case AtomicAnyURI:
    case AtomicQName: return true;
    default: return false;
  }
}

// The types other than numbers and texts whose equality the comparison defines and the index keys
// by value: values of two of them never compare.
bool is_keyed_by_value(atomic_type type) {
  return type == AtomicBoolean || type == AtomicAnyURI || type == AtomicQName;
}

constexpr std::uint32_t bit_of(atomic_type type) {
  return std::uint32_t{1} << static_cast<unsigned>(type);
}

// The positions that have each key, in the order of the input. The first is in the chain itself,
// which spares most probes a second look-up; the rest run through one array.
class position_chains {
 public:
  struct chain {
    std::uint32_t first;
    std::uint32_t rest;  // the first link, or `end`
    std::uint32_t last;  // the last link, or `end` where the first is the last
  };

  // Appends `position` to the chain, or starts it where `is_new`. Positions arrive in order.
  void extend(chain& keyed, bool is_new, std::uint32_t position) {
    if (is_new) {
      keyed = {position, end, end};
      return;
    }
    const std::uint32_t last = keyed.last == end ? keyed.first : links_[keyed.last].position;
    KORVU_ASSERT(last <= position);
    if (last == position) return;
    const auto next = static_cast<std::uint32_t>(links_.size());
    (keyed.last == end ? keyed.rest : links_[keyed.last].next) = next;
    keyed.last = next;
    links_.push_back({position, end});
  }

  void append(const chain& keyed, index_list& found) const {
    found.push_back(keyed.first);
    for (std::uint32_t link = keyed.rest; link != end; link = links_[link].next) {
      found.push_back(links_[link].position);
    }
  }

 private:
  static constexpr std::uint32_t end = UINT32_MAX;
  struct link {
    std::uint32_t position;
    std::uint32_t next;
  };
  std::vector<link> links_;
};

// Doubles as keys: doubles, floats, and the other numbers as a comparison promotes them.
struct double_keys {
  using key = double;
  using stored = double;

  static std::uint64_t hash(double value) { return std::bit_cast<std::uint64_t>(value); }
  bool equal(double kept, double value) const { return kept == value; }
  double store(double value) { return value; }
  double view(double kept) const { return kept; }
};

// Whole numbers that a machine word holds as keys, whatever their type.
struct whole_keys {
  using key = std::int64_t;
  using stored = std::int64_t;

  static std::uint64_t hash(std::int64_t value) { return static_cast<std::uint64_t>(value); }
  bool equal(std::int64_t kept, std::int64_t value) const { return kept == value; }
  std::int64_t store(std::int64_t value) { return value; }
  std::int64_t view(std::int64_t kept) const { return kept; }
};

// The other integers and decimals as keys, compared exactly.
struct exact_keys {
  using key = const decimal&;
  using stored = decimal;

  static std::uint64_t hash(const decimal& value) { return value.hash(); }
  bool equal(const decimal& kept, const decimal& value) const { return kept == value; }
  decimal store(const decimal& value) { return value; }
  const decimal& view(const decimal& kept) const { return kept; }
};

// Booleans, URIs and QNames as keys: equal where the comparison finds them equal, which takes one
// type on both sides.
struct value_keys {
  using key = const atomic_value&;
  using stored = atomic_value;

  static std::uint64_t hash(const atomic_value& value) { return std::hash<atomic_value>{}(value); }
  bool equal(const atomic_value& kept, const atomic_value& value) const { return kept == value; }
  atomic_value store(const atomic_value& value) { return value; }
  const atomic_value& view(const atomic_value& kept) const { return kept; }
};

// Texts as keys, kept in one buffer, so that a key costs no allocation of its own.
struct text_keys {
  using key = std::string_view;
  struct stored {
    std::size_t offset;
    std::size_t size;
  };

  static std::uint64_t hash(std::string_view text) { return std::hash<std::string_view>{}(text); }
  bool equal(stored kept, std::string_view text) const {
    return std::string_view(bytes).substr(kept.offset, kept.size) == text;
  }
  stored store(std::string_view text) {
    const stored kept{bytes.size(), text.size()};
    bytes.append(text);
    return kept;
  }
  std::string_view view(stored kept) const {
    return std::string_view(bytes).substr(kept.offset, kept.size);
  }

  std::string bytes;
};

// The chains by key.
template <typename Keys>
class chain_table {
 public:
  using chain = position_chains::chain;
  using key = typename Keys::key;

  bool empty() const { return entries_.size() == 0; }

  const chain* find(key wanted) const {
    const entry* found = entries_.find(hash_tag(Keys::hash(wanted)), holding(wanted));
    return found ? &found->value : nullptr;
  }

  std::pair<chain*, bool> try_emplace(key wanted) {
    const std::uint32_t tag = hash_tag(Keys::hash(wanted));
    const auto [found, is_new] = entries_.find_or_take(tag, holding(wanted));
    if (is_new) *found = {tag, keys_.store(wanted), {}, true};
    return {&found->value, is_new};
  }

  // Calls `visit` with each key that the table keeps, and its chain.
  template <typename Visit>
  void for_each(Visit visit) const {
    entries_.for_each([&](const entry& each) { visit(keys_.view(each.kept), each.value); });
  }

 private:
  struct entry {
    std::uint32_t tag;
    typename Keys::stored kept;
    chain value;
    bool is_used;
  };
  // At most half full, so that probes stay short.
  struct layout {
    static bool is_free(const entry& each) { return !each.is_used; }
    static std::uint32_t tag_of(const entry& each) { return each.tag; }
    static constexpr std::size_t load = 2;
  };

  auto holding(const key& wanted) const {
    return [this, &wanted](const entry& each) { return keys_.equal(each.kept, wanted); };
  }

  Keys keys_;
  open_table<entry, layout> entries_;
};

using double_table = chain_table<double_keys>;
using whole_table = chain_table<whole_keys>;
using exact_table = chain_table<exact_keys>;
using text_table = chain_table<text_keys>;
using value_table = chain_table<value_keys>;

// How a comparison meets a number: integers and decimals exactly, a float as a float, a double or
// an untyped value cast for the purpose as a double. Of two numbers, it promotes the one of the
// earlier kind to the type of the other.
enum class number_kind : std::uint8_t { exact, single, real, untyped };

std::optional<number_kind> kind_of_number(const item& value) {
  switch (value.get_atomic().type()) {
    case AtomicInt:
    case AtomicInteger:
    case AtomicDecimal: return number_kind::exact;
    case AtomicFloat: return number_kind::single;
    case AtomicDouble: return number_kind::real;
    default: return std::nullopt;
  }
}

// The value of an integer or a decimal that is whole and fits a machine word.
std::optional<std::int64_t> whole_value(const atomic_value& value) {
  switch (value.type()) {
    case AtomicInt: return value.get<AtomicInt>();
    case AtomicInteger: return value.get<AtomicInteger>().to_int64();
    default: {
      const decimal number = value.get<AtomicDecimal>();
      return number.is_integral() ? number.to_integer().to_int64() : std::nullopt;
    }
  }
}

// The key of a double; nothing for NaN, which equals nothing. Zero has one sign.
std::optional<double> double_key(double value) {
  if (value != value) return std::nullopt;
  return value == 0 ? 0.0 : value;
}

// The index of one input, for one operator.
class join_index final : public cell_contents {
 public:
  join_index(const nsenv& namespaces, const join_rules& rules)
      : namespaces_(namespaces), rules_(rules) {}

  // Declines for good where a key is of a sort that has no hash, or where the operator would fail:
  // on anything but one value where it takes one, and for a typed variant, on one of another type.
  void add(const sequence& keys, std::uint32_t position) {
    if (!fits(keys, rules_.keys_are_sequences)) usable = false;
    keys_seen += keys.size();
    for (const item& key : keys) {
      if (usable) add(as_typed(key), position);
    }
  }

  // Appends the positions whose keys match one of the values, or declines.
  bool probe(const sequence& values, index_list& found) const {
    if (!fits(values, rules_.probes_are_sequences)) return false;
    std::size_t chains = 0;
    for (const item& value : values) {
      if (!probe(as_typed(value), found, chains)) return false;
    }
    if (chains > 1) {
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
    }
    return true;
  }

  bool usable = true;
  sequence items;
  std::size_t keys_seen = 0;

 private:
  bool fits(const sequence& values, bool may_be_many) const {
    if (!may_be_many && values.size() != 1) return false;
    return !rules_.typed || std::all_of(values.begin(), values.end(),
                                        [&](const item& value) { return is_taken(value); });
  }

  // Whether a typed variant takes the value as it is, or promoted to its type. An int is taken as
  // an integer, any whole number as a decimal, and any number that a promotion reaches as a float
  // or a double.
  bool is_taken(const item& value) const {
    const atomic_type type = *rules_.typed;
    if (value.is(type)) return true;
    const std::optional<number_kind> kind =
        value.is_atomic() ? kind_of_number(value) : std::nullopt;
    switch (type) {
      case AtomicInteger: return value.is(AtomicInt);
      case AtomicDecimal:
      case AtomicFloat: return kind == number_kind::exact;
      case AtomicDouble: return kind == number_kind::exact || kind == number_kind::single;
      default: return false;
    }
  }

  // The value as a typed variant compares it. Of two numbers that a promotion brings to a float or
  // a double, both are promoted, so that two decimals that the promotion makes equal are equal.
  item as_typed(const item& value) const {
    const bool promotes = rules_.typed == AtomicFloat || rules_.typed == AtomicDouble;
    if (!promotes || value.is(*rules_.typed)) return value;
    return cast::eval_cast(namespaces_, *rules_.typed, value.get_atomic());
  }

  bool is_text(const item& value) const {
    return value.is(AtomicString) || (!rules_.casts_untyped && value.is(AtomicUntyped));
  }

  bool has_numbers() const {
    return !by_whole_.empty() || !by_exact_.empty() || !by_single_.empty() || !by_real_.empty() ||
           has_nan_;
  }

  void add(const item& key, std::uint32_t position) {
    if (const std::optional<number_kind> kind =
            key.is_atomic() ? kind_of_number(key) : std::nullopt) {
      add_number(*kind, key.get_atomic(), position);
    } else if (key.is_atomic() && is_keyed_by_value(key.get_atomic().type())) {
      value_types_ |= bit_of(key.get_atomic().type());
      add_to(by_value_, key.get_atomic(), position);
    } else if (key.is(AtomicUntyped) && rules_.casts_untyped) {
      has_untyped_ = true;
      add_text(key, position);
      const auto number = cast::try_cast(namespaces_, AtomicDouble, key.get_atomic());
      if (!number) {
        has_untyped_not_number_ = true;
      } else if (const auto found = double_key(number->get<AtomicDouble>())) {
        add_to(by_untyped_number_, *found, position);
      }
    } else if (is_text(key)) {
      has_strings_ = true;
      add_text(key, position);
    } else {
      usable = false;
    }
  }

  void add_number(number_kind kind, const atomic_value& key, std::uint32_t position) {
    if (kind == number_kind::exact) {
      if (const std::optional<std::int64_t> whole = whole_value(key)) {
        return add_to(by_whole_, *whole, position);
      }
      return add_to(by_exact_, cast::exact_value_of(key), position);
    }
    const std::optional<double> found = double_key(cast::double_value_of(key));
    if (!found) {
      has_nan_ = true;
      return;
    }
    add_to(kind == number_kind::single ? by_single_ : by_real_, *found, position);
  }

  void add_text(const item& key, std::uint32_t position) {
    add_to(by_text_, key.get_atomic().text(), position);
  }

  // Where a pair of the value and some key would fail, only the plain filter knows whether the
  // failure comes before a match.
  bool probe(const item& value, index_list& found, std::size_t& chains) const {
    if (!value.is_atomic()) return false;
    const atomic_type type = value.get_atomic().type();
    if (is_keyed_by_value(type)) return probe_value(value.get_atomic(), found, chains);
    if (value.is(AtomicUntyped) && rules_.casts_untyped) {
      append(by_text_, std::string_view(value.get_atomic().text()), found, chains);
      // Beside a boolean, a URI or a QName, an untyped value is cast to its type.
      for (const atomic_type keyed : {AtomicBoolean, AtomicAnyURI, AtomicQName}) {
        if ((value_types_ & bit_of(keyed)) == 0) continue;
        const auto cast = cast::try_cast(namespaces_, keyed, value.get_atomic());
        if (!cast) return false;
        append(by_value_, *cast, found, chains);
      }
      if (!has_numbers()) return true;
      const auto number = cast::try_cast(namespaces_, AtomicDouble, value.get_atomic());
      if (!number) return false;
      probe_number(number_kind::untyped, *number, found, chains);
      return true;
    }
    if (is_text(value)) {
      if (has_numbers() || value_types_ != 0) return false;
      append(by_text_, std::string_view(value.get_atomic().text()), found, chains);
      return true;
    }
    const std::optional<number_kind> kind = kind_of_number(value);
    if (!kind || has_strings_ || has_untyped_not_number_ || value_types_ != 0) return false;
    probe_number(*kind, value.get_atomic(), found, chains);
    return true;
  }

  // A boolean, a URI or a QName meets the keys of its own type, and the untyped keys cast to it.
  bool probe_value(const atomic_value& value, index_list& found, std::size_t& chains) const {
    if (has_numbers() || has_strings_ || (value_types_ & ~bit_of(value.type())) != 0) return false;
    append(by_value_, value, found, chains);
    if (!has_untyped_) return true;
    const value_table* untyped = untyped_as(value.type());
    if (!untyped) return false;
    append(*untyped, value, found, chains);
    return true;
  }

  // The untyped keys cast to the type, made when a probe first needs them; none where one of them
  // does not cast, for the comparison of that pair fails.
  const value_table* untyped_as(atomic_type type) const {
    auto& [made, fails] = untyped_as_[type == AtomicBoolean ? 0 : type == AtomicAnyURI ? 1 : 2];
    if (made || fails) return made ? &*made : nullptr;
    std::vector<std::pair<std::uint32_t, atomic_value>> keyed;
    bool casts = true;
    by_text_.for_each([&](std::string_view text, const position_chains::chain& positions) {
      const auto cast =
          casts ? cast::try_cast(namespaces_, type, atomic_value::build<AtomicUntyped>(text))
                : std::nullopt;
      if (!cast) {
        casts = false;
        return;
      }
      index_list at;
      chains_.append(positions, at);
      for (const std::uint32_t position : at) keyed.emplace_back(position, *cast);
    });
    if (!casts) {
      fails = true;
      return nullptr;
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    value_table& table = made.emplace();
    for (const auto& [position, key] : keyed) add_to(table, key, position);
    return &table;
  }

  // The keys of each kind, met as the comparison meets them with a number of the kind `own`.
  void probe_number(number_kind own, const atomic_value& value, index_list& found,
                    std::size_t& chains) const {
    if (own == number_kind::exact) {
      if (const std::optional<std::int64_t> whole = whole_value(value)) {
        append(by_whole_, *whole, found, chains);
      } else {
        append(by_exact_, cast::exact_value_of(value), found, chains);
      }
      const std::optional<double> single = promoted(value, AtomicFloat, by_single_);
      if (single) append(by_single_, *single, found, chains);
    } else {
      const bool is_single = own == number_kind::single;
      if (const std::optional<double> key = double_key(cast::double_value_of(value))) {
        append(exact_as(is_single ? AtomicFloat : AtomicDouble), *key, found, chains);
        append(by_single_, *key, found, chains);
      }
    }
    const std::optional<double> real = promoted(value, AtomicDouble, by_real_);
    if (!real) return;
    append(by_real_, *real, found, chains);
    // Two untyped values compare as strings.
    if (own != number_kind::untyped) append(by_untyped_number_, *real, found, chains);
  }

  // The key of `value` as a comparison promotes it to `type`, where the table has keys at all.
  std::optional<double> promoted(const atomic_value& value, atomic_type type,
                                 const double_table& table) const {
    if (table.empty() && (type == AtomicFloat || by_untyped_number_.empty())) return std::nullopt;
    if (value.type() == type) return double_key(cast::double_value_of(value));
    return double_key(cast::double_value_of(cast::eval_cast(namespaces_, type, value)));
  }

  // The exact keys promoted to the type, made when a probe first needs them.
  const double_table& exact_as(atomic_type type) const {
    std::optional<double_table>& made = type == AtomicFloat ? exact_as_single_ : exact_as_real_;
    if (made) return *made;
    std::vector<std::pair<std::uint32_t, double>> keyed;
    const auto promote = [&](const atomic_value& key, const position_chains::chain& positions) {
      const std::optional<double> found =
          double_key(cast::double_value_of(cast::eval_cast(namespaces_, type, key)));
      if (!found) return;
      index_list at;
      chains_.append(positions, at);
      for (const std::uint32_t position : at) keyed.emplace_back(position, *found);
    };
    by_whole_.for_each([&](std::int64_t key, const position_chains::chain& positions) {
      promote(atomic_value::build<AtomicInteger>(key), positions);
    });
    by_exact_.for_each([&](const decimal& key, const position_chains::chain& positions) {
      promote(atomic_value::build<AtomicDecimal>(key), positions);
    });
    std::sort(keyed.begin(), keyed.end());
    double_table& table = made.emplace();
    for (const auto& [position, key] : keyed) add_to(table, key, position);
    return table;
  }

  template <typename Table>
  void append(const Table& positions, typename Table::key key, index_list& found,
              std::size_t& chains) const {
    const chain* entry = positions.find(key);
    if (!entry) return;
    chains_.append(*entry, found);
    ++chains;
  }

  template <typename Table>
  void add_to(Table& positions, typename Table::key key, std::uint32_t position) const {
    const auto [entry, is_new] = positions.try_emplace(key);
    chains_.extend(*entry, is_new, position);
  }

  const nsenv& namespaces_;
  join_rules rules_;
  bool has_untyped_ = false;  // beside a number or a string, as `=` casts them
  bool has_untyped_not_number_ = false;
  std::uint32_t value_types_ = 0;  // of the booleans, URIs and QNames
  bool has_strings_ = false;       // or, for `eq`, untyped values
  // A NaN equals nothing and takes no slot, but a text compared with it still fails.
  bool has_nan_ = false;
  // Made as a probe needs them, so the chains grow then too.
  mutable position_chains chains_;
  using chain = position_chains::chain;
  text_table by_text_;
  whole_table by_whole_;
  exact_table by_exact_;
  double_table by_single_;
  double_table by_real_;
  double_table by_untyped_number_;
  value_table by_value_;
  struct cast_keys {
    std::optional<value_table> made;
    bool fails = false;
  };
  mutable std::array<cast_keys, 3> untyped_as_;  // as booleans, URIs and QNames
  mutable std::optional<double_table> exact_as_single_;
  mutable std::optional<double_table> exact_as_real_;
};

}  // namespace

std::optional<join_shape> as_join(survey& facts, const cexpr_ptr& condition,
                                  function_ref<bool(const cexpr_ptr&)> reads_item,
                                  bool takes_inequality) {
  const cexpr_ptr* bare = &condition;
  while (const cexpr_ptr* inner = operand_of(*bare, namespaces::fn_uri, "boolean")) bare = inner;
  if (const cexpr_ptr* negated = operand_of(*bare, namespaces::fn_uri, "not")) {
    std::optional<join_shape> shape = as_join(facts, *negated, reads_item, takes_inequality);
    if (shape) shape->negated = !shape->negated;
    return shape;
  }
  const std::optional<comparison_form> compared = as_comparison(facts, condition);
  if (!compared || !has_exact_keys(compared->rules)) return std::nullopt;
  const bool is_inequality =
      takes_inequality && compared->rules.which == arithmetic::comparison::nequal;
  if (compared->rules.which != arithmetic::comparison::equal && !is_inequality) return std::nullopt;
  compared_side key = compared->left;
  compared_side probe = compared->right;
  if (!reads_item(key.operand)) std::swap(key, probe);
  constexpr std::uint8_t effects = dependence::prints | dependence::constructs;
  if (!reads_item(key.operand) || reads_item(probe.operand) ||
      facts.depends(key.operand, effects) || facts.depends(probe.operand, effects)) {
    return std::nullopt;
  }
  // Of one value on each side, and only then, `!=` holds where `=` does not: beside an empty
  // side, both are false.
  return join_shape{
      key.operand,
      probe.operand,
      {compared->rules.converts_untyped, key.is_sequence && !is_inequality,
       probe.is_sequence && !is_inequality, probe.is_always_evaluated, compared->rules.promoted_to},
      is_inequality};
}

std::optional<join_shape> as_join(survey& facts, const filter_shape& filter) {
  if (facts.depends(filter.test, dependence::on_position | dependence::on_last))
    return std::nullopt;
  return as_join(facts, filter.test,
                 [&](const cexpr_ptr& side) { return facts.depends(side, dependence::on_dot); });
}

const uqname& handed_input() {
  static const uqname name{namespace_prefix("kvu"), "handed input"};
  return name;
}

bool judges_alone(linker& state, const filter_shape& filter) {
  constexpr std::uint8_t not_alone =
      dependence::on_position | dependence::on_last | dependence::constructs;
  // A predicate that may give a number asks for a position.
  return !state.facts().depends(filter.test, not_alone) &&
         (filter.is_condition || !may_give(state, filter.test, item_kinds::numbers));
}

std::optional<split_join> as_split_join(linker& state, const filter_shape& filter) {
  const cexpr_ptr* bare = &filter.test;
  while (const cexpr_ptr* inner = operand_of(*bare, namespaces::fn_uri, "boolean")) bare = inner;
  const std::optional<call_shape> call = as_call(state.facts(), *bare);
  if (!call || call->arguments.size() != 2 || !call->source.name.is(namespaces::op_uri, "and") ||
      !judges_alone(state, filter)) {
    return std::nullopt;
  }
  for (const std::size_t joined : {0, 1}) {
    split_join split{filter, filter, {}};
    split.joined.test = call->arguments[joined];
    std::optional<join_shape> test = as_join(state.facts(), split.joined);
    if (!test) continue;
    split.other.test = call->arguments[1 - joined];
    split.test = std::move(*test);
    return split;
  }
  return std::nullopt;
}

std::optional<join> join::link(linker& state, const cexpr_ptr& expression, const join_shape& shape,
                               const uqname& item, const std::optional<uqname>& position,
                               input items) {
  if (state.facts().depends(items.source, dependence::prints | dependence::constructs)) {
    return std::nullopt;
  }
  join linked(state.namespaces());
  linked.input_ = std::move(items.linked);
  linked.rules_ = shape.rules;
  linked.negated_ = shape.negated;
  linked.is_handed_ = items.is_handed;
  const linker::scope variable(state, item);
  std::optional<linker::scope> counter;
  if (position) linked.position_ = counter.emplace(state, *position).bound();
  linked.key_ = {variable.bound(), state.link(shape.key)};
  const slot innermost_read =
      state.loops().innermost_read_since(items.first_read, items.held.value_or(variable.bound()));

  const std::size_t probe_reads = state.loops().reads_so_far();
  linked.probe_ = state.link(shape.probe);
  if (state.loops().innermost_read_since(probe_reads, UINT32_MAX) > variable.bound()) {
    return std::nullopt;
  }

  // Where no loop repeats the filter, one index serves a run. That pays only against a probe of
  // several values, each of which the plain filter would compare with each item.
  linked.cell_ = state.loops().cell_for(*expression, innermost_read);
  if (!linked.cell_ && !shape.rules.probes_are_sequences) return std::nullopt;
  return linked;
}

// A typed variant takes its operands as they are, and fails on a node.
const sequence& join::values_of(const operand& side, frame variables, sequence& scratch) const {
  return rules_.typed ? side.view(variables, scratch) : side.atomized(variables, scratch);
}

// Null where computing the values fails, so that the plain filter decides on the error.
const sequence* join::probe_values(frame variables, sequence& scratch) const {
  try {
    return &values_of(probe_, variables, scratch);
  } catch (const error::query&) {
    return nullptr;
  } catch (const xerror::xquery_error&) {
    return nullptr;
  }
}

bool join::select(frame variables, function_ref<void(std::size_t, const item&)> keep,
                  sequence& handed) const {
  sequence scratch;
  const sequence* values = nullptr;
  // Against a few values, the plain filter costs less than an index for one run.
  constexpr std::size_t few_values = 8;
  if (!cell_) {
    values = probe_values(variables, scratch);
    if (!values || values->size() < few_values) return decline(variables, nullptr, handed);
  }
  std::unique_ptr<cell_contents> own;
  std::unique_ptr<cell_contents>& cell = cell_ ? cell_->in() : own;
  if (!cell) cell = build(variables);
  const auto& index = static_cast<const join_index&>(*cell);
  if (!index.usable) return decline(variables, &cell, handed);
  index_list found;
  // Where the probe would not be evaluated, it cannot fail, and no item matches.
  if (!index.items.empty() && (index.keys_seen > 0 || rules_.probe_always_evaluated)) {
    if (!values) values = probe_values(variables, scratch);
    try {
      if (!values || !index.probe(*values, found)) return decline(variables, &cell, handed);
    } catch (const error::query&) {
      return decline(variables, &cell, handed);
    } catch (const xerror::xquery_error&) {
      return decline(variables, &cell, handed);
    }
  }
  if (!negated_) {
    for (const std::uint32_t position : found) keep(position, index.items[position]);
    return true;
  }
  // The positions found are in order, once each.
  auto next = found.begin();
  for (std::uint32_t i = 0; i < index.items.size(); ++i) {
    if (next != found.end() && *next == i) {
      ++next;
    } else {
      keep(i, index.items[i]);
    }
  }
  return true;
}

// Hands the plain operation the input, from the index where one was built, which a run's own
// index gives up.
bool join::decline(frame variables, std::unique_ptr<cell_contents>* index, sequence& handed) const {
  if (!is_handed_) return false;
  if (!index) {
    input_.append_to(variables, handed);
  } else if (cell_) {
    handed = static_cast<const join_index&>(**index).items;
  } else {
    handed = std::move(static_cast<join_index&>(**index).items);
  }
  return false;
}

std::unique_ptr<cell_contents> join::build(frame variables) const {
  auto index = std::make_unique<join_index>(*namespaces_, rules_);
  // An error in a handed input is the plain operation's, which would evaluate it first.
  if (is_handed_) input_.append_to(variables, index->items);
  try {
    if (!is_handed_) input_.append_to(variables, index->items);
    loop_variable current(variables, key_.variable);
    loop_variable counter(variables, position_);
    for (std::uint32_t i = 0; i < index->items.size() && index->usable; ++i) {
      current.set(index->items[i]);
      if (position_) counter.set(item::of<AtomicInteger>(std::int64_t{i} + 1));
      sequence scratch;
      index->add(values_of(key_.body, variables, scratch), i);
    }
  } catch (const error::query&) {
    index->usable = false;
  } catch (const xerror::xquery_error&) {
    index->usable = false;
  }
  return index;
}

operand with_join(join joined, operand plain) {
  return make_action(
      [joined = std::move(joined), plain = std::move(plain)](frame variables, sequence& out) {
        const auto keep = [&](std::size_t, const item& passed) { out.push_back(passed); };
        sequence unused;
        if (!joined.select(variables, keep, unused)) plain.append_to(variables, out);
      });
}

namespace {

// The join that a loop's condition computes, if the loop can take its items from one. A declared
// type tests every item, and so does the plain loop.
template <typename Loop>
std::optional<join_shape> loop_join(survey& facts, const Loop& loop, const cexpr_ptr& condition,
                                    bool takes_inequality = false) {
  if (loop.type) return std::nullopt;
  // A predicate that compares the context position with a sequence selects its positions by
  // arithmetic (predicate.hpp), which no index of the sequence beats.
  if (facts.depends(condition, dependence::on_position)) return std::nullopt;
  return as_join(
      facts, condition,
      [&](const cexpr_ptr& side) { return free_variables(side).contains(loop.variable); },
      takes_inequality);
}

// The plain loop or quantifier, over the input that the join hands it in `handed`.
template <typename Loop>
operand plain_over_handed(linker& state, const cexpr_ptr& expression, const Loop& loop,
                          slot& handed) {
  const linker::scope held(state, handed_input());
  handed = held.bound();
  return plain::link_over(state, expression, loop, plain::link_variable(state, handed_input()));
}

// The join of a quantifier, which passes the items for which its condition holds, or for `every`,
// those for which it does not, and the plain quantifier over what the join hands it.
template <typename Quantifier>
std::optional<operand> fuse_quantifier_join(linker& state, const cexpr_ptr& expression,
                                            const Quantifier& quantifier, bool is_every) {
  const std::optional<join_shape> shape =
      loop_join(state.facts(), quantifier, quantifier.condition, is_every);
  if (!shape) return std::nullopt;
  const std::size_t first_read = state.loops().reads_so_far();
  std::optional<join> joined =
      join::link(state, expression, *shape, quantifier.variable, std::nullopt,
                 {quantifier.input, state.link(quantifier.input), first_read});
  if (!joined) return std::nullopt;
  slot handed_slot = 0;
  operand plain = plain_over_handed(state, expression, quantifier, handed_slot);
  return make_condition([joined = is_every ? joined->negation() : std::move(*joined),
                         plain = std::move(plain), handed_slot, is_every](frame variables) {
    bool found = false;
    sequence handed;
    if (!joined.select(
            variables, [&](std::size_t, const item&) { found = true; }, handed)) {
      variables[handed_slot] = &handed;
      return plain.holds(variables);
    }
    return found != is_every;
  });
}

}  // namespace

std::optional<operand> fuse_for_join(linker& state, const cexpr_ptr& expression) {
  const auto* loop = expression->as<CFor>();
  const auto* choice = loop ? loop->body->as<CIf>() : nullptr;
  if (!choice || !choice->else_branch->is<CEmpty>()) return std::nullopt;
  if (loop->position && (loop->position == loop->variable)) return std::nullopt;
  const std::optional<join_shape> shape = loop_join(state.facts(), *loop, choice->condition);
  if (!shape) return std::nullopt;
  const std::size_t first_read = state.loops().reads_so_far();
  std::optional<join> joined = join::link(state, expression, *shape, loop->variable, loop->position,
                                          {loop->input, state.link(loop->input), first_read});
  if (!joined) return std::nullopt;
  slot handed_slot = 0;
  operand plain = plain_over_handed(state, expression, *loop, handed_slot);
  const linker::scope variable(state, loop->variable);
  std::optional<linker::scope> position;
  if (loop->position) position.emplace(state, *loop->position);
  return make_passing([joined = std::move(*joined), item_slot = variable.bound(),
                       position_slot = position ? std::optional(position->bound()) : std::nullopt,
                       body = state.link(choice->then_branch), plain = std::move(plain),
                       handed_slot](frame variables, auto& out) {
    // Building the index, before the first call of `run`, binds the same slots.
    sequence current;
    sequence counter;
    const auto run = [&](std::size_t index, const item& passed) {
      variables[item_slot] = &(current = passed);
      if (position_slot) {
        counter = item::of<AtomicInteger>(static_cast<std::int64_t>(index) + 1);
        variables[*position_slot] = &counter;
      }
      body.append_to(variables, out);
    };
    sequence handed;
    if (!joined.select(variables, run, handed)) {
      variables[handed_slot] = &handed;
      plain.append_to(variables, out);
    }
  });
}

std::optional<operand> fuse_some_join(linker& state, const cexpr_ptr& expression) {
  const auto* some = expression->as<CSome>();
  return some ? fuse_quantifier_join(state, expression, *some, false) : std::nullopt;
}

std::optional<operand> fuse_every_join(linker& state, const cexpr_ptr& expression) {
  const auto* every = expression->as<CEvery>();
  return every ? fuse_quantifier_join(state, expression, *every, true) : std::nullopt;
}

}  // namespace korvu::fused
