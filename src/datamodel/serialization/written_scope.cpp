/*
 * Keeps two arrays, prefix to binding and URI to prefix, in step through a log that undo works off
 * backwards.
 */
#include "datamodel/serialization/written_scope.hpp"

#include <utility>

#include "foundations/assertion.hpp"

namespace korvu {

std::uint32_t written_scope::prefix_of(std::uint32_t uri) {
  // by_uri_ may name a prefix that was since rebound: after p is bound to A and then to B,
  // by_uri_[A] is still p, so binds has to confirm it.
  if (uri >= by_uri_.size() || by_uri_[uri] == none || !binds(by_uri_[uri], uri)) return none;
  return by_uri_[uri];
}

void written_scope::bind(std::uint32_t prefix, std::uint32_t uri, bool is_kept) {
  if (prefix >= by_prefix_.size()) by_prefix_.resize(prefix + 1);
  if (uri >= by_uri_.size()) by_uri_.resize(uri + 1, none);
  const bound hidden = std::exchange(by_prefix_[prefix], bound{uri, is_kept});
  if (prefix == no_prefix) return log_.push_back({prefix, hidden, uri, none, true});
  log_.push_back({prefix, hidden, uri, std::exchange(by_uri_[uri], prefix), false});
}

void written_scope::keep(std::uint32_t prefix) {
  bound* binding = find(prefix);
  KORVU_ASSERT(binding != nullptr);
  log_.push_back({prefix, *binding, binding->uri, none, true});
  binding->is_kept = true;
}

void written_scope::undo(std::size_t mark) {
  // Newest first, since the oldest change to a prefix holds the value to end with.
  for (; log_.size() > mark; log_.pop_back()) {
    const change& last = log_.back();
    by_prefix_[last.prefix] = last.hidden;
    if (!last.keeps_prefix_of) by_uri_[last.uri] = last.hidden_prefix;
  }
}

}  // namespace korvu
