/*
 * Lets install and finish arrive in either order: an outcome that comes first waits in early_, and
 * whichever call completes the pair sets done_ under the lock, then resumes the caller and cancels
 * the tasks.
 */
#include "AIKit/Race.h"

namespace vx::ai {

void Race::Continuation::resume(Outcome outcome) {
  outcome_ = std::move(outcome);
  // Released after the outcome is stored, so await finds it in place once it wakes.
  ready_.release();
}

Race::Outcome Race::Continuation::await() {
  ready_.acquire();
  return std::move(*outcome_);
}

void Race::install(std::shared_ptr<Continuation> continuation) {
  std::unique_lock guard(lock_);
  if (early_ && !done_) {
    done_ = true;
    Outcome outcome = std::move(*early_);
    early_.reset();
    guard.unlock();
    continuation->resume(std::move(outcome));
    cancelAll();
    return;
  }
  continuation_ = std::move(continuation);
}

void Race::finish(Outcome outcome) {
  std::unique_lock guard(lock_);
  if (done_) return;
  if (!continuation_) {
    if (!early_) early_ = std::move(outcome);
    return;
  }
  done_ = true;
  auto continuation = std::move(continuation_);
  continuation_.reset();
  guard.unlock();
  continuation->resume(std::move(outcome));
  cancelAll();
}

void Race::add(AITask task) {
  std::unique_lock guard(lock_);
  if (done_) {
    guard.unlock();
    task.cancel();
    return;
  }
  tasks_.push_back(std::move(task));
}

void Race::cancelAll() {
  std::unique_lock guard(lock_);
  // Taking the tasks out under the lock means no task is cancelled by two calls.
  auto taken = std::move(tasks_);
  tasks_.clear();
  guard.unlock();
  for (auto& task : taken) task.cancel();
}

}  // namespace vx::ai
