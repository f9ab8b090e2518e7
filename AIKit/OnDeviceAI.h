#pragma once
// The on-device language model as the application sees it. This platform has no on-device
// model framework, so the model is always unavailable (as on a system too old for it) and
// none is offered; the application takes availability and model through its own provider.

#include <memory>

#include "AIKit/AIAvailability.h"
#include "AIKit/AIModel.h"

namespace vx::ai::OnDeviceAI {

// `unavailable(olderMacOS)`: no framework to ask.
AIAvailability availability();
// The model when it is available; none here.
std::shared_ptr<AIModel> model();
// The system's model whatever its availability; none here.
std::shared_ptr<AIModel> systemModel();

}  // namespace vx::ai::OnDeviceAI
