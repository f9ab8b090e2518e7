#pragma once
// A plain executor on standard threads: background jobs run on a pool of workers, and the
// owner's thread is the main thread, which drains the main queue itself (runMainUntil). For
// the bench and the thread-sanitizer tests; the program uses the Qt adapter. It also measures
// the longest main-thread job, the figure that says whether the window would stutter, in the
// main thread's processor time, so that other programs on a busy machine do not count.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Vellumrix/Model/Executor.h"

namespace vx {

class ThreadPoolExecutor final : public Executor {
 public:
  using Clock = std::chrono::steady_clock;

  // `workers` 0 means one per processor.
  explicit ThreadPoolExecutor(unsigned workers = 0);
  ~ThreadPoolExecutor() override;  // stops

  void postToMain(Job job) override;
  void postToMainAfter(Duration delay, Job job) override;
  void runInBackground(Job job) override;
  void runSlices(std::size_t count, const Slice& slice) override;
  void stop() override;

  // Runs main jobs on the calling thread (the main thread) until `done` holds after a job, or
  // `limit` has passed; gives whether `done` holds. `done` is checked on this thread only.
  bool runMainUntil(const std::function<bool()>& done, std::chrono::duration<double> limit);
  // Background jobs queued or running.
  std::size_t busyWorkers() const;
  // Waits until no background job is queued or running, or `limit` has passed.
  bool waitUntilWorkersIdle(std::chrono::duration<double> limit) const;

  // The longest main-thread job run since creation or the last reset, in processor time.
  Clock::duration longestMainJob() const { return longestMainJob_; }
  void resetLongestMainJob() { longestMainJob_ = {}; }

 private:
  void work();

  // The main queue and the workers' queue have locks of their own, so that workers taking
  // jobs never hold up the main thread posting to itself.
  mutable std::mutex mainLock_;
  mutable std::condition_variable mainReady_;
  std::deque<Job> main_;
  std::multimap<std::pair<Clock::time_point, std::uint64_t>, Job> delayed_;
  std::uint64_t sequence_ = 0;
  bool mainStopped_ = false;

  mutable std::mutex workLock_;
  mutable std::condition_variable workReady_;
  mutable std::condition_variable workersIdle_;
  std::deque<Job> background_;
  std::size_t running_ = 0;
  bool workStopped_ = false;

  std::vector<std::thread> workers_;
  std::size_t workerCount_ = 0;  // read by the workers, while stop() clears workers_
  Clock::duration longestMainJob_{};
};

}  // namespace vx
