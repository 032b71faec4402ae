/*
 * Serves blocks below 2 MiB from malloc and larger ones from mapped pages. Nothing in the block
 * records which, so callers must pass back the exact size they asked for.
 */
#include "foundations/growable_array.hpp"

#include <cstring>
#include <new>

#include "foundations/platform.hpp"

namespace korvu {
namespace {

constexpr std::size_t large = std::size_t{2} << 20;

bool is_mapped(std::size_t size) { return size >= large; }

// The block that malloc or realloc gave, which is null where they fail.
void* allocated(void* block) {
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace

void* reallocate_block(void* block, std::size_t old_size, std::size_t size) {
  if (!block) old_size = 0;
  if (!is_mapped(size)) {
    if (!is_mapped(old_size)) return allocated(std::realloc(block, size));
    void* moved = allocated(std::malloc(size));
    // The block shrinks here, so the new size bounds the copy.
    std::memcpy(moved, block, size);
    free_block(block, old_size);
    return moved;
  }
  if (is_mapped(old_size)) return platform::remap_pages(block, old_size, size);
  void* moved = platform::map_pages(size);
  // Growing from 1 MiB to 3 MiB copies 1 MiB, and the old block is freed only afterwards.
  if (old_size != 0) std::memcpy(moved, block, old_size);
  std::free(block);
  return moved;
}

void free_block(void* block, std::size_t size) {
  if (!block) return;
  if (is_mapped(size)) {
    platform::unmap_pages(block, size);
  } else {
    std::free(block);
  }
}

}  // namespace korvu
