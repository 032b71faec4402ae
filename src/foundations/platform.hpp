// What Korvu asks of the system beyond the standard library: giving memory back, pages of a
// block's own, and the figures of the memory held.
//
// Each call that a system may lack has a portable path: where there is no way to give memory back
// or to ask for huge pages, nothing is done; where a mapping cannot grow in place, it is copied;
// where the allocator gives no figures, only the mapped pages are counted.
#pragma once

#include <cstddef>

namespace korvu::platform {

// Returns the free pages of the allocator's heap to the system.
void give_memory_back();

// A block of `size` bytes in pages of its own, with huge pages asked for. Throws std::bad_alloc.
void* map_pages(std::size_t size);
// The same pages at a size of `size` bytes, moved when they cannot grow where they are.
void* remap_pages(void* block, std::size_t old_size, std::size_t size);
void unmap_pages(void* block, std::size_t size);

// In bytes: what the allocator's heap holds and what of it is in use, with the mapped pages counted
// in both.
struct memory_figures {
  double held = 0;
  double in_use = 0;
};
memory_figures memory_held();

}  // namespace korvu::platform
