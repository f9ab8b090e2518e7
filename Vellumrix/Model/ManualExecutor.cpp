#include "Vellumrix/Model/ManualExecutor.h"

namespace vx {

void ManualExecutor::postToMain(Job job) {
  if (!stopped_) main_.push_back(std::move(job));
}

void ManualExecutor::postToMainAfter(Duration delay, Job job) {
  if (!stopped_) delayed_.emplace(std::make_pair(now_ + delay, sequence_++), std::move(job));
}

void ManualExecutor::runInBackground(Job job) {
  if (!stopped_) background_.push_back(std::move(job));
}

void ManualExecutor::stop() {
  stopped_ = true;
  main_.clear();
  background_.clear();
  delayed_.clear();
}

std::size_t ManualExecutor::runMain() {
  std::size_t ran = 0;
  while (!main_.empty()) {
    Job job = std::move(main_.front());
    main_.pop_front();
    job();
    if (mainJobProbe_) mainJobProbe_();
    ++ran;
  }
  return ran;
}

std::size_t ManualExecutor::runBackground() {
  std::deque<Job> now;
  now.swap(background_);
  for (auto& job : now) job();
  return now.size();
}

bool ManualExecutor::runNewestBackground() {
  if (background_.empty()) return false;
  Job job = std::move(background_.back());
  background_.pop_back();
  job();
  return true;
}

void ManualExecutor::advance(Duration delay) {
  Duration until = now_ + delay;
  runMain();
  while (!delayed_.empty() && delayed_.begin()->first.first <= until) {
    auto it = delayed_.begin();
    now_ = it->first.first;
    Job job = std::move(it->second);
    delayed_.erase(it);
    job();
    if (mainJobProbe_) mainJobProbe_();
    runMain();
  }
  now_ = until;
}

void ManualExecutor::runUntilIdle() {
  while (runMain() + runBackground() > 0) {
  }
}

void ManualExecutor::settle() {
  runUntilIdle();
  while (!delayed_.empty()) {
    advance(delayed_.begin()->first.first - now_);
    runUntilIdle();
  }
}

}  // namespace vx
