#pragma once
// Worker threads of this layer. A task runs on its own detached thread and is counted until
// its work (and everything the work captured) is gone, so tests and the program's exit can
// wait until no thread of the layer is left. Cancelling asks the work to stop; it is not awaited.

#include <chrono>
#include <cstddef>
#include <functional>
#include <stop_token>

namespace vx::ai {

class AITask {
 public:
  // Starts `work` with the task's stop token. `work` must not throw.
  // Throws std::system_error when no thread can be started.
  static AITask start(std::function<void(std::stop_token)> work);

  void cancel() { stop_.request_stop(); }

  // Threads started by `start` whose work has not finished yet.
  static std::size_t running();
  // Blocks until `running()` is 0, or until `limit` has passed; true when none is left.
  static bool waitUntilNoneLeft(std::chrono::duration<double> limit);

 private:
  std::stop_source stop_;
};

}  // namespace vx::ai
