#include "foundations/values/atomic_value.hpp"

#include <limits>
#include <new>

#include "foundations/assertion.hpp"
#include "foundations/block_sharing.hpp"
#include "foundations/error.hpp"

namespace korvu {
namespace {

// A reference count followed by the characters, in one allocation. Only the bytes [first, filled)
// belong to texts; a text that starts or ends where they do may grow into the free bytes there.
class text_block final : public ref_counted {
 public:
  // With `before` free bytes, then `size` bytes for the text, then `after` free bytes.
  static ref<text_block> allocate(std::size_t before, std::size_t size, std::size_t after) {
    const std::size_t capacity = before + size + after;
    if (capacity > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    auto* block = ::new (operator new(sizeof(text_block) + capacity)) text_block;
    block->capacity_ = static_cast<std::uint32_t>(capacity);
    block->first_ = static_cast<std::uint32_t>(before);
    block->filled_ = static_cast<std::uint32_t>(before + size);
    return ref<text_block>(block);
  }
  // Declared so that deletion does not assume the size of the class.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* block) { ::operator delete(block); }

  char* start() const { return characters() + first_; }
  // Whether the text that this block was made for grew at that end.
  bool grows_before() const { return grows_before_; }
  bool grows_after() const { return grows_after_; }

  // Writes `before` ahead of `text` and `after` behind it, where those bytes are free and nobody
  // else may be denied them, and gives where the grown text starts, or null. No text sees the free
  // bytes, so no text changes.
  const char* extend(std::string_view text, std::string_view before, std::string_view after) const {
    if (is_shared() && !blocks_may_be_shared()) return nullptr;
    const bool fits_after = after.empty() || (text.data() + text.size() == characters() + filled_ &&
                                              capacity_ - filled_ >= after.size());
    const bool fits_before =
        before.empty() || (text.data() == characters() + first_ && first_ >= before.size());
    if (!fits_after || !fits_before) return nullptr;
    after.copy(characters() + filled_, after.size());
    filled_ += static_cast<std::uint32_t>(after.size());
    first_ -= static_cast<std::uint32_t>(before.size());
    before.copy(characters() + first_, before.size());
    KORVU_ASSERT(first_ <= filled_ && filled_ <= capacity_);
    return text.data() - before.size();
  }

  void grew(bool before, bool after) {
    grows_before_ = before;
    grows_after_ = after;
  }

 private:
  char* characters() const { return const_cast<char*>(reinterpret_cast<const char*>(this + 1)); }

  std::uint32_t capacity_ = 0;
  mutable std::uint32_t first_ = 0;
  mutable std::uint32_t filled_ = 0;
  bool grows_before_ = false;
  bool grows_after_ = false;
};

// Below this, a text that grows gets no room to spare.
constexpr std::size_t short_text = 64;

}  // namespace

atomic_value atomic_value::write_text(atomic_type type, std::size_t size,
                                      function_ref<void(char*)> fill) {
  if (size == 0) return atomic_value(type);
  ref<text_block> block = text_block::allocate(0, size, 0);
  char* characters = block->start();
  fill(characters);
  return borrow_text(type, {characters, size}, std::move(block));
}

atomic_value atomic_value::copy_text(atomic_type type, std::string_view text) {
  return write_text(type, text.size(), [&](char* out) { text.copy(out, text.size()); });
}

atomic_value atomic_value::extend_text(std::string_view before, std::string_view after) const {
  if (before.empty() && after.empty()) return *this;
  const std::size_t size = std::size_t{extent_} + before.size() + after.size();
  const auto* own = dynamic_cast<const text_block*>(owner_.get());
  if (own && extent_ != 0) {
    if (const char* start = own->extend(text(), before, after))
      return borrow_text(type_, {start, size}, owner_);
  }
  // Room for half as much again at each end that has grown makes a text that grows at either end,
  // or at both, cost linear time.
  const std::size_t room = size < short_text ? 0 : size / 2;
  const bool grows_before = !before.empty() || (own && own->grows_before());
  const bool grows_after = !after.empty() || (own && own->grows_after());
  ref<text_block> block =
      text_block::allocate(grows_before ? room : 0, size, grows_after ? room : 0);
  block->grew(grows_before, grows_after);
  char* characters = block->start();
  before.copy(characters, before.size());
  text().copy(characters + before.size(), extent_);
  after.copy(characters + before.size() + extent_, after.size());
  return borrow_text(type_, {characters, size}, std::move(block));
}

void atomic_value::throw_not_a(atomic_type expected) {
  if (expected == AtomicString) throw error::query(error::Datamodel, "Not a DataString");
  throw error::query(error::Datamodel, "Not a Atomic" + datatypes::capitalised_name_of(expected));
}

}  // namespace korvu
