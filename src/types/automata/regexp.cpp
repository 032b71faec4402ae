/*
 * Builds expression nodes, simplifies nested repetitions, and works out which positions can begin,
 * end or follow one another. A node's nullability is fixed when it is made, and both the rewriting
 * and the analysis rely on it. The constructor of position_analysis does all the computing: it
 * collects the positions, sizes a table by them, fills it in one walk up the tree and sorts the
 * lists. After that, follow and chi only look things up.
 */
#include "types/automata/regexp.hpp"

#include <algorithm>
#include <utility>

namespace korvu::automata {
namespace {

using enum regexp_kind;
using positions = position_analysis::positions;

ref<regexp> make(regexp_kind kind, bool nullable, regexp_ptr left = {}, regexp_ptr right = {}) {
  auto node = make_ref<regexp>();
  node->kind = kind;
  node->nullable = nullable;
  node->left = std::move(left);
  node->right = std::move(right);
  return node;
}

// What may stand under a repetition in place of the expression: the repetition itself supplies
// the empty word and the step from an end back to a beginning.
regexp_ptr repeatable(const regexp_ptr& expression) {
  check_stack();
  const regexp_ptr& left = expression->left;
  const regexp_ptr& right = expression->right;
  switch (expression->kind) {
    case Concat:
      // Each side can be skipped, so the ends of both are ends of the whole, and the repetition
      // links them in either order. Thus a*b* under a star becomes a|b.
      if (expression->nullable) return regexp::choice(repeatable(left), repeatable(right));
      // A side may be rewritten only if the other can be empty, for only then do its beginnings
      // and ends both belong to the whole. In (ab*)+ the b* must stay: the outer repetition leads
      // from b back to a, never to b.
      return regexp::concat(right->nullable ? repeatable(left) : left,
                            left->nullable ? repeatable(right) : right);
    case Choice: return regexp::choice(repeatable(left), repeatable(right));
    case Plus: return left->nullable ? repeatable(left) : regexp::plus(repeatable(left));
    case Star: return repeatable(left);
    default: return expression;
  }
}

// Appending the shorter list to the longer keeps a long chain of choices from being quadratic.
positions united(positions a, positions b) {
  if (a.size() < b.size()) a.swap(b);
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void make_increasing(positions& list) {
  if (!std::is_sorted(list.begin(), list.end())) std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace

regexp_ptr regexp::epsilon() { return make(Epsilon, true); }

regexp_ptr regexp::empty_language() { return make(EmptyLanguage, false); }

regexp_ptr regexp::marked(letter read, position at) {
  auto node = make(Letter, false);
  node->read = read;
  node->at = at;
  return node;
}

regexp_ptr regexp::concat(regexp_ptr left, regexp_ptr right) {
  // Read before the call to make, whose moved arguments could otherwise leave the pointers empty
  // before they are followed.
  const bool both = left->nullable && right->nullable;
  return make(Concat, both, std::move(left), std::move(right));
}

regexp_ptr regexp::choice(regexp_ptr left, regexp_ptr right) {
  const bool either = left->nullable || right->nullable;
  return make(Choice, either, std::move(left), std::move(right));
}

regexp_ptr regexp::plus(regexp_ptr body) {
  const bool optional = body->nullable;
  return make(Plus, optional, std::move(body));
}

regexp_ptr regexp::star(regexp_ptr body) { return make(Star, true, std::move(body)); }

regexp_ptr star_normalize(const regexp_ptr& expression) {
  check_stack();
  if (!expression->left) return expression;
  if (expression->right) {
    regexp_ptr left = star_normalize(expression->left);
    regexp_ptr right = star_normalize(expression->right);
    // An unchanged subtree is shared instead of copied.
    if (left == expression->left && right == expression->right) return expression;
    return make(expression->kind, expression->nullable, std::move(left), std::move(right));
  }
  if (!expression->nullable) return regexp::plus(star_normalize(expression->left));
  // A plus with a nullable body also becomes a star, because repeatable may have dropped the empty
  // word: (a*b*)+ turns into (a|b)*. Without the rewriting, nested repetitions would link the same
  // ends again at each level.
  return regexp::star(star_normalize(repeatable(expression->left)));
}

position_analysis::position_analysis(const regexp_ptr& expression) : root_kind_(expression->kind) {
  collect_positions(*expression);
  make_increasing(all_);
  // One place for each number in the range, gaps included. Positions 5, 7 and 8 take four places,
  // and that of 6 keeps no letter, which is how find rejects it.
  if (!all_.empty()) places_.resize(all_.back() - all_.front() + 1);
  whole_ = analyse(*expression);
  make_increasing(whole_.first);
  make_increasing(whole_.last);
  for (place& each : places_) make_increasing(each.follow);
}

const positions& position_analysis::follow(position at) const {
  if (const place* found = find(at)) return found->follow;
  // Such an expression has no letters, so all_ is empty and serves as the answer.
  if (root_kind_ == Epsilon || root_kind_ == EmptyLanguage) return all_;
  throw error::query(error::Internal_Error, root_kind_ == Letter
                                                ? "Follow: invalid position input"
                                                : "Follow: Invalid position input");
}

letter position_analysis::chi(position at) const {
  if (const place* found = find(at)) return *found->read;
  throw error::query(error::Internal_Error, "Chi: Invalid position input");
}

void position_analysis::collect_positions(const regexp& expression) {
  budget_.spend();
  if (expression.kind == Letter) all_.push_back(expression.at);
  if (expression.right) collect_positions(*expression.right);
  if (expression.left) collect_positions(*expression.left);
}

position_analysis::ends position_analysis::analyse(const regexp& expression) {
  check_stack();
  if (expression.kind == Letter) {
    // If a position occurs more than once, the last occurrence visited decides its letter, so all
    // of them must carry the same one.
    places_[expression.at - all_.front()].read = expression.read;
    return {{expression.at}, {expression.at}};
  }
  if (!expression.left) return {};
  ends left = analyse(*expression.left);
  if (!expression.right) {
    link(left.last, left.first);
    return left;
  }
  ends right = analyse(*expression.right);
  if (expression.kind == Concat) {
    // Linking needs the full lists, so it comes before the clearing. For a?b, b is made to follow
    // a; then the beginnings are a and b, while a is dropped from the ends because b cannot be
    // empty.
    link(left.last, right.first);
    if (!expression.left->nullable) right.first.clear();
    if (!expression.right->nullable) left.last.clear();
  }
  return {united(std::move(left.first), std::move(right.first)),
          united(std::move(left.last), std::move(right.last))};
}

void position_analysis::link(const positions& sources, const positions& destinations) {
  // Charged before the lists grow. The added one makes sources count even without destinations: 3
  // sources and 4 destinations cost 15 transitions.
  budget_.spend(sources.size() * (destinations.size() + 1) * work_budget::transition_cost);
  // Sorted once here, the lists that are copied from it seldom need sorting.
  positions increasing = sources.empty() ? positions() : destinations;
  make_increasing(increasing);
  for (const position source : sources) {
    positions& next = places_[source - all_.front()].follow;
    next.insert(next.end(), increasing.begin(), increasing.end());
  }
}

const position_analysis::place* position_analysis::find(position at) const {
  // Emptiness is tested first because front and back need an element.
  if (all_.empty() || at < all_.front() || at > all_.back()) return nullptr;
  const place& found = places_[at - all_.front()];
  return found.read ? &found : nullptr;
}

}  // namespace korvu::automata
