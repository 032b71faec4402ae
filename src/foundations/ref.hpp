// Shared ownership for everything that forms trees or travels inside items.
//
// Unlike std::shared_ptr, a `ref` is one word, counts without atomics (the engine is
// single-threaded), and releases a chain of any length in bounded stack space.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace korvu {

class ref_counted {
 public:
  ref_counted() = default;
  ref_counted(const ref_counted&) {}
  ref_counted& operator=(const ref_counted&) = delete;
  virtual ~ref_counted() = default;

  void retain() const { ++references_; }
  void release() const {
    if (--references_ == 0) destroy();
  }
  bool is_shared() const { return references_ > 1; }

 private:
  // Deletes this object, later if too many destructors are already running.
  void destroy() const noexcept;

  mutable std::uint32_t references_ = 0;
};

// T derives from ref_counted; it may be incomplete wherever the object itself is not used.
template <typename T>
class ref {
 public:
  ref() = default;
  ref(std::nullptr_t) {}
  explicit ref(T* object) : object_(object) { retain(); }
  ref(const ref& other) : object_(other.object_) { retain(); }
  ref(ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <typename U>
  requires std::convertible_to<U*, T*> ref(ref<U> other)
  noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ~ref() {
    if (object_) object_->release();
  }

  ref& operator=(ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  T* get() const { return static_cast<T*>(const_cast<ref_counted*>(object_)); }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return object_ != nullptr; }

  // Identity, not equality of the objects.
  friend bool operator==(const ref& a, const ref& b) { return a.object_ == b.object_; }

 private:
  template <typename>
  friend class ref;

  void retain() const {
    if (object_) object_->retain();
  }

  const ref_counted* object_ = nullptr;
};

template <typename T, typename... Arguments>
ref<T> make_ref(Arguments&&... arguments) {
  return ref<T>(new T(std::forward<Arguments>(arguments)...));
}

// An immutable value of any type, made shareable.
template <typename T>
struct boxed : ref_counted {
  explicit boxed(T content) : value(std::move(content)) {}
  T value;
};

}  // namespace korvu
