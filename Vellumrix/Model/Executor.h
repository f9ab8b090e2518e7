#pragma once
// Where the model's work runs. The model lives on the main thread: it posts small jobs there,
// posts jobs there after a delay (the pause before a grid refresh), and runs slow work (reading
// a file, listing a folder, building an index, computing rows, writing an export) in the
// background, whose result comes back as a main-thread post. The program uses a Qt adapter;
// tests use ManualExecutor on a virtual clock; the bench and the thread-sanitizer tests use
// ThreadPoolExecutor.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "VellumrixKit/Query/RunSlices.h"

namespace vx {

class Executor {
 public:
  using Job = std::function<void()>;
  using Duration = std::chrono::milliseconds;
  using Slice = std::function<void(std::size_t)>;

  virtual ~Executor() = default;

  // Runs `job` on the main thread after the jobs already posted there.
  virtual void postToMain(Job job) = 0;
  // Runs `job` on the main thread once `delay` has passed.
  virtual void postToMainAfter(Duration delay, Job job) = 0;
  // Runs `job` on a worker thread. Jobs must not throw; they cancel through the stop tokens
  // they captured and hand results back with postToMain.
  virtual void runInBackground(Job job) = 0;
  // From a background job: runs slice(0) ... slice(count - 1) once each and returns once all
  // have ended. A slice that throws ends the call with its exception once no slice runs any
  // more. Here they run in order on the calling thread; executors with a pool of workers lend
  // the idle ones.
  virtual void runSlices(std::size_t count, const Slice& slice) {
    for (std::size_t i = 0; i < count; ++i) slice(i);
  }

  // From now on every post is dropped, and so are the jobs still waiting (and the model
  // objects they hold); waits for the running background jobs to end. The shell calls it at
  // quit, once no export is running, from the main thread.
  virtual void stop() = 0;

 protected:
  // runSlices on the calling thread and on up to `helpers` background jobs, each taking the next
  // slice nobody has taken. The caller never waits for a job still queued: what no job took, it
  // runs itself, and a job that starts after the last slice was taken ends at once.
  void runSlicesWithHelpers(std::size_t count, const Slice& slice, std::size_t helpers);
};

// For background jobs, which hold their executor weakly since it holds them: posts `job` to
// the main thread unless the executor is gone.
inline void postToMain(const std::weak_ptr<Executor>& executor, Executor::Job job) {
  if (auto alive = executor.lock()) alive->postToMain(std::move(job));
}

// For background jobs: slices run on the executor's workers, or in order once it is gone.
RunSlices slicesOn(std::weak_ptr<Executor> executor);

}  // namespace vx
