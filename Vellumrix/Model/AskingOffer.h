#pragma once
// Whether asking in plain English can be offered: the model is available, or it is not for a
// reason the user can change (asking turned off, the model still getting ready). The help
// window's privacy page and the settings' asking section are shown only then; for the other
// reasons nothing about asking is shown at all.

#include "AIKit/AIAvailability.h"
#include "AIKit/AIUnavailableReason.h"

namespace vx {

inline bool askingCanBeOffered(const ai::AIAvailability& availability) {
  return availability.isAvailable() || ai::isFixable(*availability.reason());
}

}  // namespace vx
