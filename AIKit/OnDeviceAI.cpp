/*
 * Returns constants and keeps no state; callers of either model function must handle null.
 */
#include "AIKit/OnDeviceAI.h"

namespace vx::ai::OnDeviceAI {

AIAvailability availability() { return AIAvailability::unavailable(AIUnavailableReason::olderMacOS); }

std::shared_ptr<AIModel> model() { return nullptr; }

std::shared_ptr<AIModel> systemModel() { return nullptr; }

}  // namespace vx::ai::OnDeviceAI
