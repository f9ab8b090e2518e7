/*
 * Runs background jobs on worker threads and main jobs on the thread that calls runMainUntil. Each
 * worker loops in work(), asleep on workReady_ until a job or the stop flag arrives; runMainUntil
 * waits likewise on mainReady_, but with a deadline. stop() sets both flags, drops what is queued
 * and joins the workers, and later posts are ignored.
 */
#include "Vellumrix/Model/ThreadPoolExecutor.h"

#include <time.h>

#include <algorithm>

namespace vx {
namespace {

// The processor time this thread has used: what a job costs, whatever else the machine runs.
ThreadPoolExecutor::Clock::duration threadTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::duration_cast<ThreadPoolExecutor::Clock::duration>(std::chrono::seconds(now.tv_sec) +
                                                                         std::chrono::nanoseconds(now.tv_nsec));
}

}  // namespace

ThreadPoolExecutor::ThreadPoolExecutor(unsigned workers) {
  // hardware_concurrency may give 0 when it cannot tell, hence at least one worker.
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  workerCount_ = workers;
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

// The calling worker is one of the pool: the others may help.
void ThreadPoolExecutor::runSlices(std::size_t count, const Slice& slice) {
  runSlicesWithHelpers(count, slice, workerCount_ - 1);
}

ThreadPoolExecutor::~ThreadPoolExecutor() { stop(); }

void ThreadPoolExecutor::postToMain(Job job) {
  std::lock_guard guard(mainLock_);
  if (mainStopped_) return;
  main_.push_back(std::move(job));
  mainReady_.notify_one();
}

void ThreadPoolExecutor::postToMainAfter(Duration delay, Job job) {
  std::lock_guard guard(mainLock_);
  if (mainStopped_) return;
  // The sequence number orders jobs due at the same instant by when they were posted.
  delayed_.emplace(std::make_pair(Clock::now() + delay, sequence_++), std::move(job));
  mainReady_.notify_one();
}

void ThreadPoolExecutor::runInBackground(Job job) {
  std::lock_guard guard(workLock_);
  if (workStopped_) return;
  background_.push_back(std::move(job));
  workReady_.notify_one();
}

void ThreadPoolExecutor::stop() {
  // Declared outside the locked blocks, so dropped jobs are destroyed with no lock held: a
  // captured object whose destructor posts again would otherwise deadlock.
  std::deque<Job> droppedMain, droppedWork;
  std::multimap<std::pair<Clock::time_point, std::uint64_t>, Job> droppedDelayed;
  {
    std::lock_guard guard(mainLock_);
    mainStopped_ = true;
    droppedMain.swap(main_);
    droppedDelayed.swap(delayed_);
    mainReady_.notify_all();
  }
  {
    std::lock_guard guard(workLock_);
    workStopped_ = true;
    droppedWork.swap(background_);
    workReady_.notify_all();
  }
  // A job already running is finished first. A second stop() finds no workers left to join.
  for (auto& worker : workers_) worker.join();
  workers_.clear();
}

void ThreadPoolExecutor::work() {
  std::unique_lock guard(workLock_);
  for (;;) {
    workReady_.wait(guard, [this] { return workStopped_ || !background_.empty(); });
    if (background_.empty()) return;  // stopped
    Job job = std::move(background_.front());
    background_.pop_front();
    ++running_;
    guard.unlock();
    job();
    job = nullptr;  // what the job captured goes before it counts as done
    guard.lock();
    --running_;
    // A job that queued another before ending leaves background_ filled, so the pool does not
    // count as idle between the two.
    if (running_ == 0 && background_.empty()) workersIdle_.notify_all();
  }
}

bool ThreadPoolExecutor::runMainUntil(const std::function<bool()>& done, std::chrono::duration<double> limit) {
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
  while (!done()) {
    Job job;
    {
      std::unique_lock guard(mainLock_);
      for (;;) {
        auto now = Clock::now();
        if (!main_.empty()) {
          job = std::move(main_.front());
          main_.pop_front();
          break;
        }
        // Reached only when main_ is empty, so posted jobs go ahead of delayed ones that are due.
        if (!delayed_.empty() && delayed_.begin()->first.first <= now) {
          job = std::move(delayed_.begin()->second);
          delayed_.erase(delayed_.begin());
          break;
        }
        // The deadline is looked at only when no job is ready; a limit of 0 still runs what is
        // waiting.
        if (now >= deadline || mainStopped_) return false;
        auto wake = delayed_.empty() ? deadline : std::min(deadline, delayed_.begin()->first.first);
        mainReady_.wait_until(guard, wake);
      }
    }
    auto start = threadTime();
    job();
    job = nullptr;
    longestMainJob_ = std::max(longestMainJob_, threadTime() - start);
  }
  return true;
}

std::size_t ThreadPoolExecutor::busyWorkers() const {
  std::lock_guard guard(workLock_);
  return running_ + background_.size();
}

bool ThreadPoolExecutor::waitUntilWorkersIdle(std::chrono::duration<double> limit) const {
  std::unique_lock guard(workLock_);
  return workersIdle_.wait_for(guard, limit, [this] { return running_ == 0 && background_.empty(); });
}

}  // namespace vx
