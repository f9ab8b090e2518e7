#pragma once
// The executor of the model's tests: nothing runs until the test says so, and time is a
// virtual clock that only the test moves. Background jobs run on the test's thread when it
// calls runBackground(), so a test can look at the model between a job's start and its end.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>

#include "Vellumrix/Model/Executor.h"

namespace vx {

class ManualExecutor final : public Executor {
 public:
  void postToMain(Job job) override;
  void postToMainAfter(Duration delay, Job job) override;
  void runInBackground(Job job) override;
  void stop() override;

  // Virtual time since creation.
  Duration now() const { return now_; }

  // Runs main-thread jobs (also those they post) until none is ready; gives how many ran.
  std::size_t runMain();
  // Runs the background jobs queued now, oldest first (not those they queue); gives how many.
  std::size_t runBackground();
  // Runs only the newest queued background job, so a test can end work out of order; false
  // when none is queued.
  bool runNewestBackground();
  // Moves the clock forward by `delay`, running each delayed job when its time comes, and the
  // main jobs that are ready, in time order.
  void advance(Duration delay);
  // Runs main and background jobs until none is left that needs no clock move.
  void runUntilIdle();
  // runUntilIdle, moving the clock to each delayed job in turn, until nothing is left.
  void settle();

  // Called after each main-thread job has ended, so that a test can see what one job did.
  void setMainJobProbe(std::function<void()> probe) { mainJobProbe_ = std::move(probe); }

  std::size_t pendingMain() const { return main_.size(); }
  std::size_t pendingBackground() const { return background_.size(); }
  std::size_t pendingDelayed() const { return delayed_.size(); }
  bool isStopped() const { return stopped_; }

 private:
  std::deque<Job> main_;
  std::deque<Job> background_;
  // By due time, then by order of posting.
  std::multimap<std::pair<Duration, std::uint64_t>, Job> delayed_;
  std::uint64_t sequence_ = 0;
  Duration now_{0};
  bool stopped_ = false;
  std::function<void()> mainJobProbe_;
};

}  // namespace vx
