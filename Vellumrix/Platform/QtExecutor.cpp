#include "Vellumrix/Platform/QtExecutor.h"

#include <QTimer>
#include <algorithm>

namespace vx::platform {

QtExecutor::QtExecutor() : mainThread_(std::make_unique<QObject>()) {}

QtExecutor::~QtExecutor() { stop(); }

void QtExecutor::postToMain(Job job) {
  if (stopped_->load()) return;
  QMetaObject::invokeMethod(
      mainThread_.get(),
      [stopped = stopped_, job = std::move(job)] {
        if (!stopped->load()) job();
      },
      Qt::QueuedConnection);
}

void QtExecutor::postToMainAfter(Duration delay, Job job) {
  // The timer is started on the main thread, whichever thread asks.
  postToMain([this, stopped = stopped_, delay, job = std::move(job)]() mutable {
    QTimer::singleShot(delay, mainThread_.get(), [stopped, job = std::move(job)] {
      if (!stopped->load()) job();
    });
  });
}

void QtExecutor::runInBackground(Job job) {
  if (stopped_->load()) return;
  pool_.start(std::move(job));
}

// The calling job holds one of the pool's threads: the others may help.
void QtExecutor::runSlices(std::size_t count, const Slice& slice) {
  runSlicesWithHelpers(count, slice, static_cast<std::size_t>(std::max(pool_.maxThreadCount() - 1, 0)));
}

void QtExecutor::stop() {
  stopped_->store(true);
  // Thousands of reads may be queued after a large hand-over: only the running ones are waited for.
  pool_.clear();
  pool_.waitForDone();
}

}  // namespace vx::platform
