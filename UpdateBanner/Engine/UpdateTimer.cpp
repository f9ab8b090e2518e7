/*
 * Implements the engine's timer over a single-shot QTimer, holding one pending callback that a new
 * start replaces and a stop drops.
 */
#include "UpdateBanner/Engine/UpdateTimer.h"

#include <QTimer>

namespace updateengine {
namespace {

class QtUpdateTimer : public UpdateTimer {
 public:
  QtUpdateTimer() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // Emptied before the call, so a callback that starts the timer again keeps its new one.
      if (auto fire = std::exchange(fire_, nullptr)) fire();
    });
  }
  void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
    fire_ = std::move(fire);
    timer_.start(delay);
  }
  void stop() override {
    timer_.stop();
    fire_ = nullptr;
  }

 private:
  QTimer timer_;
  std::function<void()> fire_;
};

}  // namespace

std::unique_ptr<UpdateTimer> makeQtUpdateTimer() { return std::make_unique<QtUpdateTimer>(); }

}  // namespace updateengine
