#include "foundations/platform.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

void open_standard_streams() {
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is taken, and the streams below this one are open by now.
    const int opened = ::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != stream) ::close(opened);
  }
}

int open_unnamed_file(const std::string& folder) {
#ifdef O_TMPFILE
  const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // A file system that cannot make such files says so in one of these ways.
  if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return unnamed;
#endif
  std::string name = folder + "/.korvu-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named < 0 || ::unlink(name.c_str()) == 0) return named;
  const int reason = errno;
  ::close(named);
  errno = reason;
  return -1;
}

bool name_unnamed_file(int descriptor, const std::string& name) {
#if defined(O_TMPFILE) && defined(AT_SYMLINK_FOLLOW)
  // The process's own view of the descriptor names the file, whose link count may go up from 0
  // because it was made with no name rather than had its name removed.
  const std::string open_file = "/proc/self/fd/" + std::to_string(descriptor);
#ifdef SYNC_FILE_RANGE_WRITE
  // A file system may send a file's text towards the disk when the file is renamed over another,
  // which takes a while for a large one; started now, it is done while the file still has no name,
  // and a process killed meanwhile leaves nothing behind.
  ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  return ::linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
#else
  (void)descriptor;
  (void)name;
  errno = EOPNOTSUPP;
  return false;
#endif
}

bool reserve_blocks(int descriptor, off_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
  if (size == 0 || ::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return true;
  return errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
#else
  (void)descriptor;
  (void)size;
  return true;
#endif
}

}  // namespace korvu::platform
