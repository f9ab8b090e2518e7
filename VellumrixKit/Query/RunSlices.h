#pragma once
// Work over a table's rows cut into slices that may run at once. The core makes no threads of
// its own: its caller lends it a way to run slices on its workers.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vx {

// Runs slice(0) ... slice(count - 1), each exactly once and perhaps at the same time, and returns
// once all have ended. Slices never throw. An empty one runs them in order on the calling thread.
using RunSlices = std::function<void(std::size_t count, const std::function<void(std::size_t)>& slice)>;

namespace query {

void runSlices(const RunSlices& run, std::size_t count, const std::function<void(std::size_t)>& slice);

// Hands the pages of freed memory back to the system. Slices free their large pieces on the
// threads that ran them, whose allocator arenas otherwise keep those pages resident.
void releaseFreedPages();

// Rows [0, rowCount) cut into slices that start at multiples of the cancellation stride, so that
// a slice looks for cancellation at the rows a single pass would. A small table is one slice.
class RowSlices {
 public:
  explicit RowSlices(std::int64_t rowCount);

  std::size_t count() const { return count_; }
  std::int64_t begin(std::size_t slice) const { return static_cast<std::int64_t>(slice) * sliceRows_; }
  std::int64_t end(std::size_t slice) const {
    return slice + 1 == count_ ? rowCount_ : static_cast<std::int64_t>(slice + 1) * sliceRows_;
  }

 private:
  std::int64_t rowCount_;
  std::int64_t sliceRows_;
  std::size_t count_;
};

}  // namespace query
}  // namespace vx
