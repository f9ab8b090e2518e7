#pragma once
// Where the model's work runs. The model lives on the main thread: it posts small jobs there,
// posts jobs there after a delay (the pause before a grid refresh), and runs slow work (reading
// a file, listing a folder, building an index, computing rows, writing an export) in the
// background, whose result comes back as a main-thread post. The program uses a Qt adapter;
// tests use ManualExecutor on a virtual clock; the bench and the thread-sanitizer tests use
// ThreadPoolExecutor.

#include <chrono>
#include <functional>
#include <memory>

namespace vx {

class Executor {
 public:
  using Job = std::function<void()>;
  using Duration = std::chrono::milliseconds;

  virtual ~Executor() = default;

  // Runs `job` on the main thread after the jobs already posted there.
  virtual void postToMain(Job job) = 0;
  // Runs `job` on the main thread once `delay` has passed.
  virtual void postToMainAfter(Duration delay, Job job) = 0;
  // Runs `job` on a worker thread. Jobs must not throw; they cancel through the stop tokens
  // they captured and hand results back with postToMain.
  virtual void runInBackground(Job job) = 0;

  // From now on every post is dropped, and so are the jobs still waiting (and the model
  // objects they hold); waits for the running background jobs to end. The shell calls it at
  // quit, once no export is running, from the main thread.
  virtual void stop() = 0;
};

// For background jobs, which hold their executor weakly since it holds them: posts `job` to
// the main thread unless the executor is gone.
inline void postToMain(const std::weak_ptr<Executor>& executor, Executor::Job job) {
  if (auto alive = executor.lock()) alive->postToMain(std::move(job));
}

}  // namespace vx
