#pragma once
// Whether the language model can be used now: `available`, or `unavailable` with a reason.

#include <optional>

#include "AIKit/AIUnavailableReason.h"

namespace vx::ai {

class AIAvailability {
 public:
  static AIAvailability available() { return AIAvailability(std::nullopt); }
  static AIAvailability unavailable(AIUnavailableReason reason) { return AIAvailability(reason); }

  bool isAvailable() const { return !reason_; }
  // The reason when unavailable; none when available.
  std::optional<AIUnavailableReason> reason() const { return reason_; }

  // With asking turned off, `available` becomes `unavailable(turnedOff)`; an unavailable
  // value keeps its own reason.
  AIAvailability gated(bool enabled) const;

  friend bool operator==(const AIAvailability&, const AIAvailability&) = default;

 private:
  explicit AIAvailability(std::optional<AIUnavailableReason> reason) : reason_(reason) {}
  std::optional<AIUnavailableReason> reason_;
};

}  // namespace vx::ai
