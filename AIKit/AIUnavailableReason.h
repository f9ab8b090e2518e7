#pragma once
// Why the language model cannot be used. Encodes as its case name ("olderMacOS", …).

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace vx::ai {

enum class AIUnavailableReason {
  olderMacOS,
  deviceNotEligible,
  appleIntelligenceOff,
  modelNotReady,
  turnedOff,
  unknown
};

inline constexpr std::array<AIUnavailableReason, 6> allUnavailableReasons{AIUnavailableReason::olderMacOS,
                                                                          AIUnavailableReason::deviceNotEligible,
                                                                          AIUnavailableReason::appleIntelligenceOff,
                                                                          AIUnavailableReason::modelNotReady,
                                                                          AIUnavailableReason::turnedOff,
                                                                          AIUnavailableReason::unknown};

std::string_view rawValue(AIUnavailableReason reason);
// Exactly the six case names; anything else gives none.
std::optional<AIUnavailableReason> unavailableReasonFromRawValue(std::string_view raw);

// True where the user can change things (a setting, a download still running).
bool isFixable(AIUnavailableReason reason);
// The layer's own one-sentence explanation, used as the message of an `unavailable` failure.
std::string_view message(AIUnavailableReason reason);

void to_json(nlohmann::json& json, AIUnavailableReason reason);
// Throws nlohmann::json::type_error / out_of_range for anything but one of the six names.
void from_json(const nlohmann::json& json, AIUnavailableReason& reason);

}  // namespace vx::ai
