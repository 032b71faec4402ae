#include "foundations/growable_array.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace korvu {
namespace {

constexpr std::size_t large = std::size_t{2} << 20;

bool is_mapped(std::size_t size) { return size >= large; }

std::size_t whole_pages(std::size_t size) {
  const auto page = static_cast<std::size_t>(getpagesize());
  return (size + page - 1) / page * page;
}

void* checked(void* block) {
  if (!block || block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

// Filling a large array one small page at a time can take longer than computing its content.
void ask_for_huge_pages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#ifdef MADV_HUGEPAGE
  madvise(block, whole_pages(size), MADV_HUGEPAGE);
#endif
}

void* map_block(std::size_t size) {
  return checked(
      mmap(nullptr, whole_pages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
}

}  // namespace

void* reallocate_block(void* block, std::size_t old_size, std::size_t size) {
  if (!block) old_size = 0;
  if (!is_mapped(size)) {
    if (!is_mapped(old_size)) return checked(std::realloc(block, size));
    void* moved = checked(std::malloc(size));
    std::memcpy(moved, block, size);
    free_block(block, old_size);
    return moved;
  }
  void* moved = nullptr;
  if (is_mapped(old_size)) {
    moved = checked(mremap(block, whole_pages(old_size), whole_pages(size), MREMAP_MAYMOVE));
  } else {
    moved = map_block(size);
    if (old_size != 0) std::memcpy(moved, block, old_size);
    std::free(block);
  }
  ask_for_huge_pages(moved, size);
  return moved;
}

void free_block(void* block, std::size_t size) {
  if (!block) return;
  if (is_mapped(size)) {
    munmap(block, whole_pages(size));
  } else {
    std::free(block);
  }
}

}  // namespace korvu
