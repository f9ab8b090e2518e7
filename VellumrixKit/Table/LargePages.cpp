/*
 * Rounds a buffer's address range inward to whole 2 MiB pages and advises the kernel on those;
 * does nothing where MADV_HUGEPAGE is undefined.
 */
#include "VellumrixKit/Table/LargePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace vx {

void adviseLargePages(const void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // A 4 MiB buffer starting at 1 MiB holds one whole page, from 2 to 4 MiB.
  const std::uintptr_t first = (begin + hugePage - 1) / hugePage * hugePage;
  const std::uintptr_t last = (begin + bytes) / hugePage * hugePage;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace vx
