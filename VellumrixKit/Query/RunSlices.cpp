#include "VellumrixKit/Query/RunSlices.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under a sanitizer its own allocator holds the memory, and glibc's arenas are first set up by
// whichever thread trims them: glibc expects the main thread to, and its accounting of threads
// per arena breaks (an abort at a worker's exit) when a worker does.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VX_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VX_SANITIZER_ALLOCATOR 1
#endif
#endif

#include "VellumrixKit/Query/QueryText.h"

namespace vx::query {
namespace {

// Fewer rows than this are not worth a slice of their own; more slices than this only cost.
constexpr std::int64_t minSliceRows = 16 * static_cast<std::int64_t>(cancellationStride);
constexpr std::int64_t maxSlices = 64;

}  // namespace

void runSlices(const RunSlices& run, std::size_t count, const std::function<void(std::size_t)>& slice) {
  if (run && count > 1) {
    run(count, slice);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) slice(i);
}

void releaseFreedPages() {
#if defined(__GLIBC__) && !defined(VX_SANITIZER_ALLOCATOR)
  malloc_trim(0);
#endif
}

RowSlices::RowSlices(std::int64_t rowCount) : rowCount_(std::max<std::int64_t>(rowCount, 0)) {
  constexpr auto stride = static_cast<std::int64_t>(cancellationStride);
  std::int64_t even = (rowCount_ + maxSlices - 1) / maxSlices;
  sliceRows_ = std::max(minSliceRows, (even + stride - 1) / stride * stride);
  count_ = static_cast<std::size_t>(std::max<std::int64_t>((rowCount_ + sliceRows_ - 1) / sliceRows_, 1));
}

}  // namespace vx::query
