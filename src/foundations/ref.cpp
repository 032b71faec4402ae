#include "foundations/ref.hpp"

#include <new>
#include <vector>

namespace korvu {
namespace {

constexpr int max_nested_destructors = 128;

int nested_destructors = 0;

// Never destroyed, because static objects release their references during exit.
std::vector<const ref_counted*>* postponed = nullptr;

void postpone(const ref_counted* object) noexcept {
  try {
    if (!postponed) postponed = new std::vector<const ref_counted*>;
    postponed->push_back(object);
  } catch (const std::bad_alloc&) {
    // Leaking the object is better than ending the process while it recovers from lack of memory.
  }
}

}  // namespace

void ref_counted::destroy() const noexcept {
  if (nested_destructors == max_nested_destructors) {
    postpone(this);
    return;
  }
  ++nested_destructors;
  delete this;
  while (nested_destructors == 1 && postponed && !postponed->empty()) {
    const ref_counted* next = postponed->back();
    postponed->pop_back();
    delete next;
  }
  --nested_destructors;
}

}  // namespace korvu
