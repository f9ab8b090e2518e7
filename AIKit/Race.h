#pragma once
// One request raced against its time limit and the caller's cancellation. The first outcome
// wins and is handed over exactly once; the tasks of a finished race are cancelled, also a task
// added after it finished. The lock guards only the fields below and is never held while
// resuming the waiting caller or cancelling a task.

#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <variant>
#include <vector>

#include "AIKit/AIFailure.h"
#include "AIKit/AITask.h"

namespace vx::ai {

class Race {
 public:
  using Outcome = std::variant<std::string, AIFailure>;

  // Where the waiting caller receives the outcome. Shared between the caller and the race.
  class Continuation {
   public:
    void resume(Outcome outcome);
    // Blocks until resumed.
    Outcome await();

   private:
    std::optional<Outcome> outcome_;
    std::binary_semaphore ready_{0};
  };

  void install(std::shared_ptr<Continuation> continuation);
  void finish(Outcome outcome);
  void add(AITask task);
  void cancelAll();

 private:
  std::mutex lock_;
  std::shared_ptr<Continuation> continuation_;
  std::optional<Outcome> early_;
  bool done_ = false;
  std::vector<AITask> tasks_;
};

}  // namespace vx::ai
