#include "foundations/values/atomic_value.hpp"

#include <limits>
#include <new>

#include "foundations/error.hpp"

namespace korvu {
namespace {

// A reference count followed by the characters, in one allocation. Only the first `filled` bytes
// belong to texts; a text that ends there may grow into the rest.
class text_block final : public ref_counted {
 public:
  static ref<text_block> allocate(std::size_t size, std::size_t capacity) {
    if (capacity > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    auto* block = ::new (operator new(sizeof(text_block) + capacity)) text_block;
    block->capacity_ = static_cast<std::uint32_t>(capacity);
    block->filled_ = static_cast<std::uint32_t>(size);
    return ref<text_block>(block);
  }
  // Declared so that deletion does not assume the size of the class.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* block) { ::operator delete(block); }

  char* characters() const { return const_cast<char*>(reinterpret_cast<const char*>(this + 1)); }

  // Writes `more` after a text that ends at `end`, if that is where the filled bytes end and
  // there is room. No text sees the bytes past the filled ones, so no text changes.
  bool extend(const char* end, std::string_view more) const {
    if (end != characters() + filled_ || capacity_ - filled_ < more.size()) return false;
    more.copy(characters() + filled_, more.size());
    filled_ += static_cast<std::uint32_t>(more.size());
    return true;
  }

 private:
  std::uint32_t capacity_ = 0;
  mutable std::uint32_t filled_ = 0;
};

// Below this, a text that grows gets no room to spare.
constexpr std::size_t short_text = 64;

}  // namespace

atomic_value atomic_value::write_text(atomic_type type, std::size_t size,
                                      function_ref<void(char*)> fill) {
  if (size == 0) return atomic_value(type);
  ref<text_block> block = text_block::allocate(size, size);
  char* characters = block->characters();
  fill(characters);
  return borrow_text(type, {characters, size}, std::move(block));
}

atomic_value atomic_value::copy_text(atomic_type type, std::string_view text) {
  return write_text(type, text.size(), [&](char* out) { text.copy(out, text.size()); });
}

atomic_value atomic_value::append_text(std::string_view more) const {
  if (more.empty()) return *this;
  if (extent_ == 0) return copy_text(type_, more);
  const std::size_t size = std::size_t{extent_} + more.size();
  if (const auto* own = dynamic_cast<const text_block*>(owner_.get())) {
    if (own->extend(characters_ + extent_, more))
      return borrow_text(type_, {characters_, size}, owner_);
  }
  // Room for half as much again makes a text that grows by appending cost linear time.
  const std::size_t capacity = size < short_text ? size : size + size / 2;
  ref<text_block> block = text_block::allocate(size, capacity);
  char* characters = block->characters();
  text().copy(characters, extent_);
  more.copy(characters + extent_, more.size());
  return borrow_text(type_, {characters, size}, std::move(block));
}

void atomic_value::throw_not_a(atomic_type expected) {
  if (expected == AtomicString) throw error::query(error::Datamodel, "Not a DataString");
  throw error::query(error::Datamodel, "Not a Atomic" + datatypes::capitalised_name_of(expected));
}

}  // namespace korvu
