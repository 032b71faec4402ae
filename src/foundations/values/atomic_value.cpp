#include "foundations/values/atomic_value.hpp"

#include <limits>
#include <new>

#include "foundations/error.hpp"

namespace korvu {
namespace {

// A reference count followed by the characters, in one allocation.
class text_block final : public ref_counted {
 public:
  static ref<text_block> allocate(std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    return ref<text_block>(::new (operator new(sizeof(text_block) + size)) text_block);
  }
  // Declared so that deletion does not assume the size of the class.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* block) { ::operator delete(block); }

  char* characters() { return reinterpret_cast<char*>(this + 1); }
};

}  // namespace

atomic_value atomic_value::write_text(atomic_type type, std::size_t size,
                                      function_ref<void(char*)> fill) {
  if (size == 0) return atomic_value(type);
  ref<text_block> block = text_block::allocate(size);
  char* characters = block->characters();
  fill(characters);
  return borrow_text(type, {characters, size}, std::move(block));
}

atomic_value atomic_value::copy_text(atomic_type type, std::string_view text) {
  return write_text(type, text.size(), [&](char* out) { text.copy(out, text.size()); });
}

void atomic_value::throw_not_a(atomic_type expected) {
  if (expected == AtomicString) throw error::query(error::Datamodel, "Not a DataString");
  throw error::query(error::Datamodel, "Not a Atomic" + datatypes::capitalised_name_of(expected));
}

}  // namespace korvu
