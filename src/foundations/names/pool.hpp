// Name pools: each distinct name gets the next id, counted from 0, and keeps it.
//
// A name is stored once, in the table from names to ids, whose entries never move. So a reference
// to a name stays valid while the pool grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace korvu {

struct pool_figures {
  std::size_t counter;
  std::size_t table_size;
  std::size_t array_size;
};

template <typename Name>
class name_pool {
 public:
  name_pool(std::initializer_list<Name> first_names = {}) {
    names_.reserve(100);
    for (const Name& name : first_names) add_name(name);
  }
  name_pool(const name_pool&) = delete;
  name_pool& operator=(const name_pool&) = delete;

  std::uint32_t add_name(const Name& name) {
    // Grown first, so that running out of memory cannot leave an id without its name.
    if (names_.size() == names_.capacity()) names_.reserve(2 * names_.size());
    const auto [entry, is_new] = ids_.try_emplace(name, names_.size());
    if (is_new) names_.push_back(&entry->first);
    return entry->second;
  }
  const Name& get_name(std::uint32_t id) const { return *names_.at(id); }
  bool exists_name(const Name& name) const { return ids_.contains(name); }
  pool_figures pool_size() const { return {names_.size(), ids_.size(), names_.capacity()}; }

  // Forgets every name.
  void init_pool() {
    names_.clear();
    ids_.clear();
  }

 private:
  std::unordered_map<Name, std::uint32_t> ids_;
  std::vector<const Name*> names_;
};

}  // namespace korvu
