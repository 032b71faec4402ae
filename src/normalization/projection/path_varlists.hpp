// Small sets of variables, among them the set of all variables.
#pragma once

#include <algorithm>
#include <vector>

#include "foundations/names/qname.hpp"

namespace korvu {

class variable_list {
 public:
  variable_list() = default;
  explicit variable_list(const uqname& only) : names_{only} {}
  static variable_list all() {
    variable_list everything;
    everything.is_all_ = true;
    return everything;
  }

  bool is_all() const { return is_all_; }
  bool contains(const uqname& name) const {
    return is_all_ || std::find(names_.begin(), names_.end(), name) != names_.end();
  }
  // The set of all variables stays what it is.
  void remove(const uqname& name) { std::erase(names_, name); }

  friend variable_list operator|(variable_list a, const variable_list& b) {
    if (b.is_all_) return b;
    for (const uqname& name : b.names_)
      if (!a.contains(name)) a.names_.push_back(name);
    return a;
  }
  friend variable_list operator&(variable_list a, const variable_list& b) {
    if (a.is_all_) return b;
    std::erase_if(a.names_, [&](const uqname& name) { return !b.contains(name); });
    return a;
  }

 private:
  bool is_all_ = false;
  std::vector<uqname> names_;
};

}  // namespace korvu
