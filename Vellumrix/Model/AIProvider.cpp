/*
 * Forwards the on-device queries to AIKit on each call, keeping nothing, and starts the fake with
 * its model's own availability, if it has one.
 */
#include "Vellumrix/Model/AIProvider.h"

#include "AIKit/OnDeviceAI.h"

namespace vx {

ai::AIAvailability OnDeviceAIProvider::availability() { return ai::OnDeviceAI::availability(); }

std::shared_ptr<ai::AIModel> OnDeviceAIProvider::model() { return ai::OnDeviceAI::model(); }

FakeAIProvider::FakeAIProvider(std::shared_ptr<ai::AIModel> model) : fakeModel(std::move(model)) {
  if (fakeModel) current = fakeModel->availability();
}

}  // namespace vx
