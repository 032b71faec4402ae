#include "foundations/platform.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace korvu::platform {
namespace {

// Of all the blocks of map_pages, in whole pages.
std::size_t mapped_bytes = 0;

std::size_t whole_pages(std::size_t size) {
  const auto page = static_cast<std::size_t>(getpagesize());
  return (size + page - 1) / page * page;
}

// The pages that a call of mmap or mremap gave; such a call fails with MAP_FAILED, not null.
void* mapped(void* block) {
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void* anonymous_pages(std::size_t size) {
  return mapped(
      mmap(nullptr, whole_pages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
}

// Filling a large array one small page at a time can take longer than computing its content.
void ask_for_huge_pages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#ifdef MADV_HUGEPAGE
  madvise(block, whole_pages(size), MADV_HUGEPAGE);
#endif
}

void* moved_pages(void* block, std::size_t old_size, std::size_t size) {
#ifdef MREMAP_MAYMOVE
  return mapped(mremap(block, whole_pages(old_size), whole_pages(size), MREMAP_MAYMOVE));
#else
  void* moved = anonymous_pages(size);
  std::memcpy(moved, block, std::min(old_size, size));
  munmap(block, whole_pages(old_size));
  return moved;
#endif
}

}  // namespace

void give_memory_back() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void* map_pages(std::size_t size) {
  void* block = anonymous_pages(size);
  mapped_bytes += whole_pages(size);
  ask_for_huge_pages(block, size);
  return block;
}

void* remap_pages(void* block, std::size_t old_size, std::size_t size) {
  void* moved = moved_pages(block, old_size, size);
  mapped_bytes += whole_pages(size) - whole_pages(old_size);
  ask_for_huge_pages(moved, size);
  return moved;
}

void unmap_pages(void* block, std::size_t size) {
  munmap(block, whole_pages(size));
  mapped_bytes -= whole_pages(size);
}

memory_figures memory_held() {
  memory_figures figures{static_cast<double>(mapped_bytes), static_cast<double>(mapped_bytes)};
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
  const struct mallinfo2 heap = mallinfo2();
  figures.held += static_cast<double>(heap.arena + heap.hblkhd);
  figures.in_use += static_cast<double>(heap.uordblks + heap.hblkhd);
#endif
  return figures;
}

}  // namespace korvu::platform
