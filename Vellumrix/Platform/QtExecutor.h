#pragma once
// The model's executor on Qt: main-thread jobs are queued calls on the window thread, delayed
// ones single-shot timers there, background jobs run on a private thread pool.

#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "Vellumrix/Model/Executor.h"

namespace vx::platform {

class QtExecutor final : public Executor {
 public:
  // Made on the window thread, which becomes the main thread.
  QtExecutor();
  ~QtExecutor() override;

  void postToMain(Job job) override;
  void postToMainAfter(Duration delay, Job job) override;
  void runInBackground(Job job) override;
  void runSlices(std::size_t count, const Slice& slice) override;
  // Drops every post from now on (also those queued or waiting on a timer) and waits for the
  // running background jobs.
  void stop() override;

 private:
  // Shared with queued calls, which may outlive nothing but must see the stop.
  std::shared_ptr<std::atomic<bool>> stopped_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<QObject> mainThread_;
  QThreadPool pool_;
};

}  // namespace vx::platform
