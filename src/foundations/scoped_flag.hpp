// A process-wide rule that holds for the life of an object, and then is as it was before.
//
// The engine is single-threaded, and a run may start another inside itself, so each object saves
// the rule that it replaces.
#pragma once

#include <utility>

namespace korvu {

template <bool& (*Flag)()>
class scoped_flag {
 public:
  explicit scoped_flag(bool value) : saved_(std::exchange(Flag(), value)) {}
  scoped_flag(const scoped_flag&) = delete;
  scoped_flag& operator=(const scoped_flag&) = delete;
  ~scoped_flag() { Flag() = saved_; }

 private:
  bool saved_;
};

}  // namespace korvu
