#include "Vellumrix/Model/ThreadPoolExecutor.h"

#include <algorithm>

namespace vx {

ThreadPoolExecutor::ThreadPoolExecutor(unsigned workers) {
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

ThreadPoolExecutor::~ThreadPoolExecutor() { stop(); }

void ThreadPoolExecutor::postToMain(Job job) {
  std::lock_guard guard(lock_);
  if (stopped_) return;
  main_.push_back(std::move(job));
  mainReady_.notify_all();
}

void ThreadPoolExecutor::postToMainAfter(Duration delay, Job job) {
  std::lock_guard guard(lock_);
  if (stopped_) return;
  delayed_.emplace(std::make_pair(Clock::now() + delay, sequence_++), std::move(job));
  mainReady_.notify_all();
}

void ThreadPoolExecutor::runInBackground(Job job) {
  std::lock_guard guard(lock_);
  if (stopped_) return;
  background_.push_back(std::move(job));
  workReady_.notify_one();
}

void ThreadPoolExecutor::stop() {
  {
    std::lock_guard guard(lock_);
    if (stopped_ && workers_.empty()) return;
    stopped_ = true;
    main_.clear();
    delayed_.clear();
    background_.clear();
    workReady_.notify_all();
    mainReady_.notify_all();
  }
  for (auto& worker : workers_) worker.join();
  workers_.clear();
}

void ThreadPoolExecutor::work() {
  std::unique_lock guard(lock_);
  for (;;) {
    workReady_.wait(guard, [this] { return stopped_ || !background_.empty(); });
    if (background_.empty()) return;  // stopped
    Job job = std::move(background_.front());
    background_.pop_front();
    ++running_;
    guard.unlock();
    job();
    job = nullptr;  // what the job captured goes before it counts as done
    guard.lock();
    --running_;
    if (running_ == 0 && background_.empty()) workersIdle_.notify_all();
  }
}

bool ThreadPoolExecutor::runMainUntil(const std::function<bool()>& done, std::chrono::duration<double> limit) {
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
  while (!done()) {
    Job job;
    {
      std::unique_lock guard(lock_);
      for (;;) {
        auto now = Clock::now();
        if (!main_.empty()) {
          job = std::move(main_.front());
          main_.pop_front();
          break;
        }
        if (!delayed_.empty() && delayed_.begin()->first.first <= now) {
          job = std::move(delayed_.begin()->second);
          delayed_.erase(delayed_.begin());
          break;
        }
        if (now >= deadline || stopped_) return false;
        auto wake = delayed_.empty() ? deadline : std::min(deadline, delayed_.begin()->first.first);
        mainReady_.wait_until(guard, wake);
      }
    }
    auto start = Clock::now();
    job();
    job = nullptr;
    longestMainJob_ = std::max(longestMainJob_, Clock::now() - start);
  }
  return true;
}

std::size_t ThreadPoolExecutor::busyWorkers() const {
  std::lock_guard guard(lock_);
  return running_ + background_.size();
}

bool ThreadPoolExecutor::waitUntilWorkersIdle(std::chrono::duration<double> limit) const {
  std::unique_lock guard(lock_);
  return workersIdle_.wait_for(guard, limit, [this] { return running_ == 0 && background_.empty(); });
}

}  // namespace vx
