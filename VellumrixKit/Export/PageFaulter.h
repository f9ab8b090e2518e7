#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "VellumrixKit/Export/ByteBuffer.h"

namespace vx {

// Fresh pages are costly to fault in here, and a large export writes hundreds of megabytes of
// them. While the writer fills a buffer, another thread faults in the stretch just ahead of
// it, so the writer mostly finds its pages ready. Only faults pages in: never reads or writes
// the bytes, and the buffer is the same with or without it. The buffer must not be moved
// while a PageFaulter watches it.
class PageFaulter {
 public:
  // Does nothing for buffers too small to gain from it.
  PageFaulter(ByteBuffer& buffer, std::size_t expectedSize);
  PageFaulter(const PageFaulter&) = delete;
  PageFaulter& operator=(const PageFaulter&) = delete;
  ~PageFaulter();

  // The writer has written this far.
  void reached(std::size_t size) { written_.store(size, std::memory_order_relaxed); }

 private:
  void run();

  ByteBuffer& buffer_;
  std::mutex growth_;
  std::mutex waiting_;
  std::condition_variable wake_;
  std::atomic<std::size_t> written_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vx
