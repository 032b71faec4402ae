#include "datamodel/serialization/written_scope.hpp"

#include <utility>

namespace korvu {

const written_scope::bound* written_scope::find(std::string_view prefix) const {
  const auto found = by_prefix_.find(prefix);
  return found == by_prefix_.end() ? nullptr : &found->second;
}

const std::string* written_scope::prefix_of(std::string_view uri) const {
  const auto found = by_uri_.find(uri);
  if (found == by_uri_.end() || !binds(found->second, uri)) return nullptr;
  return &by_prefix_.find(found->second)->first;
}

const std::string& written_scope::bind(std::string_view prefix, std::string_view uri,
                                       bool is_kept) {
  change made{std::string(prefix), std::string(uri), std::nullopt, std::nullopt};
  auto [place, is_new] = by_prefix_.try_emplace(made.prefix, bound{made.uri, is_kept});
  if (!is_new) made.hidden = std::exchange(place->second, bound{made.uri, is_kept});
  auto [named, is_first] = by_uri_.try_emplace(made.uri, made.prefix);
  if (!is_first) made.hidden_prefix = std::exchange(named->second, made.prefix);
  log_.push_back(std::move(made));
  return place->first;
}

void written_scope::undo(std::size_t mark) {
  for (; log_.size() > mark; log_.pop_back()) {
    change& last = log_.back();
    if (last.hidden) {
      by_prefix_.find(last.prefix)->second = std::move(*last.hidden);
    } else {
      by_prefix_.erase(by_prefix_.find(last.prefix));
    }
    if (last.hidden_prefix) {
      by_uri_.find(last.uri)->second = std::move(*last.hidden_prefix);
    } else {
      by_uri_.erase(by_uri_.find(last.uri));
    }
  }
}

}  // namespace korvu
