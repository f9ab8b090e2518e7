/*
 * Pins down how errors become AIFailure values and how the two enums and AIAvailability behave
 * around them. An error goes through mapped() into AIFailure::from, which picks a kind from the
 * exception's type or from its text and keeps a shortened message. The enum tests walk the
 * allFailureKinds and allUnavailableReasons lists, so a value added there is covered by the round
 * trip without touching the test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "AIKit/AIAvailability.h"
#include "AIKit/AIFailure.h"
#include "AIKit/OnDeviceAI.h"
#include "AIKit/TaskCancelled.h"

namespace vx::ai {
namespace {

struct ParsingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Keeps the static type E inside the exception_ptr, so from() sees a ParsingError or even a plain
// int, as if it had been thrown and caught.
template <typename E>
AIFailure mapped(E error) {
  return AIFailure::from(std::make_exception_ptr(std::move(error)));
}

TEST(AIFailure, RawValuesRoundTripAndRejectOtherTexts) {
  for (auto kind : allFailureKinds) {
    EXPECT_EQ(failureKindFromRawValue(rawValue(kind)), kind);
    EXPECT_EQ(nlohmann::json(kind).get<AIFailure::Kind>(), kind);
  }
  EXPECT_EQ(rawValue(AIFailure::Kind::rateLimited), "rateLimited");
  // Raw values are case sensitive: the capital T makes this text unknown, which gives nullopt here
  // but an exception when read through JSON.
  EXPECT_EQ(failureKindFromRawValue("Timeout"), std::nullopt);
  EXPECT_THROW(nlohmann::json("busy").get<AIFailure::Kind>(), nlohmann::json::exception);
  EXPECT_THROW(nlohmann::json(3).get<AIFailure::Kind>(), nlohmann::json::exception);

  // Each true adds 1, so the sum counts the transient kinds; a new kind that is transient changes
  // the 3.
  int transient = 0;
  for (auto kind : allFailureKinds) transient += isTransient(kind);
  EXPECT_EQ(transient, 3);
  EXPECT_TRUE(isTransient(AIFailure::Kind::timeout));
  EXPECT_FALSE(isTransient(AIFailure::Kind::cancelled));
}

TEST(AIFailure, FromMapsErrorsByTypeAndDescription) {
  EXPECT_EQ(mapped(TaskCancelled{}), AIFailure(AIFailure::Kind::cancelled, ""));
  AIFailure own(AIFailure::Kind::refusal, "declined");
  EXPECT_EQ(mapped(own), own);
  EXPECT_EQ(mapped(std::runtime_error("assetsUnavailable: model missing")),
            AIFailure(AIFailure::Kind::unavailable, "assetsUnavailable: model missing"));
  EXPECT_EQ(mapped(std::runtime_error("concurrentRequests")),
            AIFailure(AIFailure::Kind::rateLimited, "concurrentRequests"));
  EXPECT_EQ(mapped(ParsingError("bad token")), AIFailure(AIFailure::Kind::decoding, "bad token"));
  // One letter in the wrong case stops the text from matching, so it falls through to the general
  // kind, whose message starts with the type name.
  EXPECT_EQ(mapped(std::runtime_error("Assetsunavailable")),
            AIFailure(AIFailure::Kind::error, "std::runtime_error: Assetsunavailable"));
  // An int carries no description, so nothing follows the type name and colon.
  EXPECT_EQ(mapped(42), AIFailure(AIFailure::Kind::error, "int: "));
}

TEST(AIFailure, CutsLongDescriptionsToTwoHundredCharacters) {
  std::string description;
  for (int i = 0; i < 250; ++i) description += "é";
  std::string first200;
  for (int i = 0; i < 200; ++i) first200 += "é";
  // The limit counts characters, not bytes: each é takes two bytes, so 400 bytes survive, and the
  // type name in front is not part of the 200.
  EXPECT_EQ(mapped(std::runtime_error(description)).message, "std::runtime_error: " + first200);
  // With a matched text there is no type prefix: the 18 letters of the name count towards the 200,
  // which leaves 182 é at two bytes each.
  EXPECT_EQ(mapped(std::runtime_error("concurrentRequests" + description)).message,
            std::string("concurrentRequests") + first200.substr(0, 182 * 2));
}

TEST(AIUnavailableReason, NamesMessagesAndWhatTheUserCanFix) {
  for (auto reason : allUnavailableReasons) {
    EXPECT_EQ(unavailableReasonFromRawValue(rawValue(reason)), reason);
    EXPECT_EQ(nlohmann::json(reason).get<AIUnavailableReason>(), reason);
  }
  EXPECT_EQ(unavailableReasonFromRawValue("olderMacos"), std::nullopt);
  EXPECT_THROW(nlohmann::json("off").get<AIUnavailableReason>(), nlohmann::json::exception);
  EXPECT_TRUE(isFixable(AIUnavailableReason::appleIntelligenceOff));
  EXPECT_TRUE(isFixable(AIUnavailableReason::modelNotReady));
  EXPECT_TRUE(isFixable(AIUnavailableReason::turnedOff));
  EXPECT_FALSE(isFixable(AIUnavailableReason::olderMacOS));
  EXPECT_FALSE(isFixable(AIUnavailableReason::deviceNotEligible));
  EXPECT_FALSE(isFixable(AIUnavailableReason::unknown));
  EXPECT_EQ(message(AIUnavailableReason::deviceNotEligible), "This Mac can’t run Apple Intelligence.");
  EXPECT_EQ(message(AIUnavailableReason::turnedOff), "Turned off in Settings.");
}

TEST(AIAvailability, GatedTurnsOnlyAnAvailableModelOff) {
  const auto available = AIAvailability::available();
  const auto notReady = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);
  EXPECT_EQ(available.gated(false), AIAvailability::unavailable(AIUnavailableReason::turnedOff));
  EXPECT_EQ(available.gated(true), available);
  // A reason that is already there wins over turnedOff, so the user is told about the model and
  // not about the setting.
  EXPECT_EQ(notReady.gated(false), notReady);
  EXPECT_EQ(notReady.gated(true), notReady);
  EXPECT_TRUE(available.isAvailable());
  EXPECT_FALSE(notReady.isAvailable());
  EXPECT_NE(notReady, AIAvailability::unavailable(AIUnavailableReason::unknown));
}

TEST(OnDeviceAI, HasNoModelOnThisPlatform) {
  EXPECT_EQ(OnDeviceAI::availability(), AIAvailability::unavailable(AIUnavailableReason::olderMacOS));
  EXPECT_EQ(OnDeviceAI::model(), nullptr);
  EXPECT_EQ(OnDeviceAI::systemModel(), nullptr);
}

}  // namespace
}  // namespace vx::ai
