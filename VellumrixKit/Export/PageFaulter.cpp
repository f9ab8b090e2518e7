#include "VellumrixKit/Export/PageFaulter.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace vx {
namespace {

constexpr std::size_t step = std::size_t{2} << 20;  // one huge page
constexpr std::size_t lead = std::size_t{32} << 20;
constexpr std::size_t minimumSize = std::size_t{32} << 20;

}  // namespace

PageFaulter::PageFaulter(ByteBuffer& buffer, std::size_t expectedSize) : buffer_(buffer) {
  if (expectedSize < minimumSize || std::thread::hardware_concurrency() < 2) return;
  buffer_.setGrowthLock(&growth_);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    buffer_.setGrowthLock(nullptr);  // the writer simply faults its own pages
  }
}

PageFaulter::~PageFaulter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard hold(waiting_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
  buffer_.setGrowthLock(nullptr);
}

void PageFaulter::run() {
  std::size_t done = 0;  // offset up to which the pages are in
  while (!stop_.load(std::memory_order_relaxed)) {
    std::size_t written = written_.load(std::memory_order_relaxed);
    if (done < written) done = written / step * step;
    bool faulted = false;
    {
      std::lock_guard hold(growth_);
      // Whole steps only, so that every start stays on a page boundary (the capacity is whole pages).
      std::size_t end = std::min(buffer_.capacity(), (written + lead) / step * step);
      if (done < end) {
        std::size_t length = std::min(step, end - done);
        // Offsets survive the mapping moving when it grows; a refusal (an old kernel) ends the work.
        if (madvise(buffer_.data() + done, length, MADV_POPULATE_WRITE) != 0) return;
        done += length;
        faulted = true;
      }
    }
    if (faulted) continue;
    std::unique_lock hold(waiting_);
    wake_.wait_for(hold, std::chrono::microseconds(200), [this] { return stop_.load(); });
  }
}

}  // namespace vx
