#pragma once
// Where the model gets the language model and its availability. The program uses
// OnDeviceAIProvider (on this platform always unavailable, reason `olderMacOS`); tests use
// FakeAIProvider around AIKit's scripted FakeModel.

#include <memory>

#include "AIKit/AIAvailability.h"
#include "AIKit/AIModel.h"

namespace vx {

class AIProvider {
 public:
  virtual ~AIProvider() = default;
  // Read afresh on every call.
  virtual ai::AIAvailability availability() = 0;
  // The model when it is available, else none.
  virtual std::shared_ptr<ai::AIModel> model() = 0;
};

class OnDeviceAIProvider final : public AIProvider {
 public:
  ai::AIAvailability availability() override;
  std::shared_ptr<ai::AIModel> model() override;
};

// Gives `model` (typically a FakeModel) and its availability, which a test may change.
class FakeAIProvider final : public AIProvider {
 public:
  explicit FakeAIProvider(std::shared_ptr<ai::AIModel> model = nullptr);
  explicit FakeAIProvider(ai::AIAvailability availability) : current(availability) {}

  ai::AIAvailability availability() override { return current; }
  std::shared_ptr<ai::AIModel> model() override { return current.isAvailable() ? fakeModel : nullptr; }

  std::shared_ptr<ai::AIModel> fakeModel;
  ai::AIAvailability current = ai::AIAvailability::unavailable(ai::AIUnavailableReason::olderMacOS);
};

}  // namespace vx
