#pragma once
// The engine's one timer, injectable so that tests fire it by hand.

#include <chrono>
#include <functional>
#include <memory>

namespace updateengine {

class UpdateTimer {
 public:
  virtual ~UpdateTimer() = default;
  // Calls fire once after the delay, replacing any earlier start.
  virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
  virtual void stop() = 0;
};

// A single-shot QTimer of the calling thread.
std::unique_ptr<UpdateTimer> makeQtUpdateTimer();

}  // namespace updateengine
