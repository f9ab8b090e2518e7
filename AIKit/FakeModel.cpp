/*
 * Handles a request in a fixed order: log it, check availability, wait out the delay, then call
 * the reply function. The short constructors delegate to the full one, turning a fixed text or
 * failure into a reply function. Only the log changes after construction, so it alone needs the
 * lock.
 */
#include "AIKit/FakeModel.h"

#include "AIKit/BootClock.h"

namespace vx::ai {
namespace {

constexpr std::int64_t defaultContextSize = 4096;

AIFailure cancelled() { return {AIFailure::Kind::cancelled, ""}; }

}  // namespace

FakeModel::FakeModel(AIAvailability availability, std::int64_t contextSize, std::optional<Duration> delay,
                     bool ignoresCancellation, Reply reply)
    : availability_(availability),
      contextSize_(contextSize),
      delay_(delay),
      ignoresCancellation_(ignoresCancellation),
      reply_(std::move(reply)) {}

FakeModel::FakeModel(std::string text, std::optional<Duration> delay, bool ignoresCancellation)
    : FakeModel(AIAvailability::available(), defaultContextSize, delay, ignoresCancellation,
                [text = std::move(text)](const AIRequest&) { return text; }) {}

FakeModel::FakeModel(AIFailure failure)
    : FakeModel(AIAvailability::available(), defaultContextSize, std::nullopt, false,
                [failure = std::move(failure)](const AIRequest&) -> std::string { throw failure; }) {}

std::string FakeModel::respond(const AIRequest& request, std::stop_token stop) {
  {
    // Released before the delay, so requests() can read the log while an answer is pending.
    std::lock_guard guard(lock_);
    log_.push_back(request);
  }
  if (auto reason = availability_.reason())
    throw AIFailure{AIFailure::Kind::unavailable, std::string(message(*reason))};
  if (delay_ && ignoresCancellation_) {
    // An empty token never signals a stop, so the full delay passes and the reply still follows a
    // cancellation.
    sleepOnBootClock(*delay_, std::stop_token{});
  } else {
    if (delay_) sleepOnBootClock(*delay_, stop);
    if (stop.stop_requested()) throw cancelled();
  }
  if (!reply_) throw AIFailure{AIFailure::Kind::error, "no reply"};
  try {
    return reply_(request);
  } catch (...) {
    throw AIFailure::fromCurrentException();
  }
}

std::vector<AIRequest> FakeModel::requests() const {
  std::lock_guard guard(lock_);
  return log_;
}

}  // namespace vx::ai
