#include "Vellumrix/Model/Executor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace vx {
namespace {

// Shared with the helper jobs, which may start after runSlicesWithHelpers has returned: they
// then take no slice and never touch `slice`.
struct SliceWork {
  SliceWork(std::size_t count, const Executor::Slice& slice) : count(count), slice(&slice) {}

  std::size_t count;
  const Executor::Slice* slice;
  std::atomic<std::size_t> next = 0;
  std::mutex lock;
  std::condition_variable allDone;
  std::size_t done = 0;
  std::exception_ptr failure;  // the first slice's that threw, for the caller

  void take() {
    for (;;) {
      std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      std::exception_ptr thrown;
      try {
        (*slice)(i);
      } catch (...) {
        thrown = std::current_exception();
      }
      std::lock_guard hold(lock);
      if (thrown && !failure) failure = thrown;
      if (++done == count) allDone.notify_all();
    }
  }
};

}  // namespace

void Executor::runSlicesWithHelpers(std::size_t count, const Slice& slice, std::size_t helpers) {
  if (count == 0) return;
  auto work = std::make_shared<SliceWork>(count, slice);
  for (std::size_t i = 0; i < std::min(helpers, count - 1); ++i) runInBackground([work] { work->take(); });
  work->take();
  std::unique_lock hold(work->lock);
  work->allDone.wait(hold, [&] { return work->done == count; });
  // Only once every slice has ended may the caller's frame, which they use, unwind.
  if (work->failure) std::rethrow_exception(work->failure);
}

RunSlices slicesOn(std::weak_ptr<Executor> executor) {
  return [executor = std::move(executor)](std::size_t count, const Executor::Slice& slice) {
    if (auto alive = executor.lock()) return alive->runSlices(count, slice);
    for (std::size_t i = 0; i < count; ++i) slice(i);
  };
}

}  // namespace vx
