/*
 * Masks a usable model when asking is turned off, without losing other reasons.
 */
#include "AIKit/AIAvailability.h"

namespace vx::ai {

AIAvailability AIAvailability::gated(bool enabled) const {
  if (isAvailable() && !enabled) return unavailable(AIUnavailableReason::turnedOff);
  return *this;
}

}  // namespace vx::ai
