// What Korvu asks of the system beyond the standard library: giving memory back, pages of a
// block's own, the figures of the memory held, the standard streams, and files with no name.
//
// Each call that a system may lack has a portable path: where there is no way to give memory back
// or to ask for huge pages, nothing is done; where a mapping cannot grow in place, it is copied;
// where the allocator gives no figures, only the mapped pages are counted; where files cannot be
// made without a name, one is named and its name removed at once, and cannot be named again;
// where blocks cannot be reserved ahead, none are.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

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

// Opens each of the descriptors 0, 1 and 2 that is closed on the null device, so that no file
// opened later takes the number of a standard stream and receives what is written to that stream.
void open_standard_streams();

// A file with no name in `folder`, open for reading and writing; nothing of it stays behind however
// the process ends. Where it can be named, its mode is 0666 less the process's mask. -1 on failure,
// with errno set.
int open_unnamed_file(const std::string& folder);
// Gives a file of open_unnamed_file the name `name`, in the same folder, where no file may be yet.
// False on failure, with errno set, which EEXIST is when the name is taken, and also where the
// system cannot name such a file.
bool name_unnamed_file(int descriptor, const std::string& name);

// Takes beforehand, without changing the size of the file, the blocks that its first `size` bytes
// need. False only when the disk or a quota lacks the room, or the file could not be that large.
bool reserve_blocks(int descriptor, off_t size);

}  // namespace korvu::platform
