#include "AIKit/AITask.h"

#include <atomic>
#include <thread>

namespace vx::ai {
namespace {

// A counter rather than a list of threads: waiting needs no lock, and a finished thread
// leaves nothing behind to join.
std::atomic<std::size_t> live{0};

void finished() { live.fetch_sub(1); }

}  // namespace

AITask AITask::start(std::function<void(std::stop_token)> work) {
  AITask task;
  live.fetch_add(1);
  try {
    std::thread([work = std::move(work), token = task.stop_.get_token()]() mutable {
      {
        auto owned = std::move(work);
        owned(token);
      }
      finished();
    }).detach();
  } catch (...) {
    finished();
    throw;
  }
  return task;
}

std::size_t AITask::running() { return live.load(); }

bool AITask::waitUntilNoneLeft(std::chrono::duration<double> limit) {
  const auto start = std::chrono::steady_clock::now();
  // atomic::wait has no time limit; short naps keep this simple and it is only used at exit
  // and in tests.
  while (live.load() != 0) {
    if (std::chrono::steady_clock::now() - start >= limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vx::ai
