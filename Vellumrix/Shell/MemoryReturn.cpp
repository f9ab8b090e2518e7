/*
 * Treats a drop in the model's file count as a close, and trims in the background once no further
 * close has followed within the delay.
 */
#include "Vellumrix/Shell/MemoryReturn.h"

#include <malloc.h>

namespace vx::shell {

MemoryReturn::MemoryReturn(AppModel& model, Trim trim)
    : model_(model), files_(model.files().size()), pending_(std::make_shared<Pending>()) {
  pending_->trim = trim ? std::move(trim) : Trim([] { malloc_trim(0); });
  watch_ = model_.observe(AppModel::Property::files, [this] { filesChanged(); });
}

void MemoryReturn::filesChanged() {
  const std::size_t files = model_.files().size();
  const bool closed = files < files_;
  files_ = files;
  if (!closed) return;
  // Closes at 0 s and 1 s: the first timer finds 2 instead of its 1 and does nothing, the second
  // trims at 3 s.
  const std::uint64_t closes = ++pending_->closes;
  Executor* executor = model_.services().executor.get();
  executor->postToMainAfter(delay, [pending = std::weak_ptr(pending_), closes, executor] {
    auto still = pending.lock();
    // Trimming walks every arena: the window goes on meanwhile.
    if (still && still->closes == closes) executor->runInBackground(still->trim);
  });
}

}  // namespace vx::shell
