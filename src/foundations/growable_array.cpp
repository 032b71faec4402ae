#include "foundations/growable_array.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace korvu {
namespace {

// Filling a large array one small page at a time can take longer than computing its content.
void ask_for_huge_pages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#ifdef MADV_HUGEPAGE
  // The advice must cover the allocator's whole mapping, header included. Otherwise it splits the
  // mapping in two, and the next realloc has to copy.
  const std::size_t header = reinterpret_cast<std::uintptr_t>(block) % getpagesize();
  madvise(static_cast<char*>(block) - header, header + size, MADV_HUGEPAGE);
#endif
}

}  // namespace

void* reallocate_block(void* block, std::size_t size) {
  constexpr std::size_t large = std::size_t{2} << 20;
  void* moved = std::realloc(block, size);
  if (!moved) throw std::bad_alloc();
  if (size >= large) ask_for_huge_pages(moved, size);
  return moved;
}

}  // namespace korvu
