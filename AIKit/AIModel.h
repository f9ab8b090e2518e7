#pragma once
// A language model behind one small interface, so nothing else touches a platform framework.
// `respond` and `prewarm` block the calling worker thread; callers hold models as
// std::shared_ptr<AIModel> and may call them from several threads at once.

#include <cstdint>
#include <stop_token>
#include <string>

#include "AIKit/AIAvailability.h"
#include "AIKit/AIRequest.h"

namespace vx::ai {

class AIModel {
 public:
  virtual ~AIModel() = default;

  virtual AIAvailability availability() const = 0;
  // The context window in tokens.
  virtual std::int64_t contextSize() const = 0;
  // The answer text (JSON text when the request has a schema). Throws only AIFailure;
  // a stop request should end the wait with a `cancelled` failure.
  virtual std::string respond(const AIRequest& request, std::stop_token stop) = 0;
  // Never fails.
  virtual void prewarm(const std::string& instructions, std::stop_token stop) = 0;
};

}  // namespace vx::ai
