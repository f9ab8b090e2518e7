/*
 * Gives each reason its stored name, its message for the user and whether it can be fixed. Both
 * JSON functions use the name table, so a reason written out reads back as the same one.
 */
#include "AIKit/AIUnavailableReason.h"

#include <nlohmann/json.hpp>

#include "AIKit/RawValues.h"

namespace vx::ai {
namespace {

// Listed in enumerator order; a new reason needs its name at the matching place and a larger array
// size.
constexpr std::array<std::string_view, 6> names{"olderMacOS",    "deviceNotEligible", "appleIntelligenceOff",
                                                "modelNotReady", "turnedOff",         "unknown"};

}  // namespace

std::string_view rawValue(AIUnavailableReason reason) { return detail::rawValueIn(names, reason); }

std::optional<AIUnavailableReason> unavailableReasonFromRawValue(std::string_view raw) {
  return detail::caseNamed<AIUnavailableReason>(names, raw);
}

bool isFixable(AIUnavailableReason reason) {
  // Without a default label, a compiler that checks switches can point out a reason not handled
  // here.
  switch (reason) {
    case AIUnavailableReason::appleIntelligenceOff:
    case AIUnavailableReason::modelNotReady:
    case AIUnavailableReason::turnedOff: return true;
    case AIUnavailableReason::olderMacOS:
    case AIUnavailableReason::deviceNotEligible:
    case AIUnavailableReason::unknown: return false;
  }
  return false;
}

std::string_view message(AIUnavailableReason reason) {
  // The views refer to string literals, so they stay valid for the whole run.
  switch (reason) {
    case AIUnavailableReason::olderMacOS: return "Needs macOS 26 or later.";
    case AIUnavailableReason::deviceNotEligible: return "This Mac can’t run Apple Intelligence.";
    case AIUnavailableReason::appleIntelligenceOff:
      return "Turn on Apple Intelligence in System Settings › Apple Intelligence & Siri.";
    case AIUnavailableReason::modelNotReady:
      return "Apple Intelligence is still getting ready (its model is downloading).";
    case AIUnavailableReason::turnedOff: return "Turned off in Settings.";
    case AIUnavailableReason::unknown: return "Apple Intelligence isn’t available right now.";
  }
  return {};
}

void to_json(nlohmann::json& json, AIUnavailableReason reason) { json = std::string(rawValue(reason)); }

void from_json(const nlohmann::json& json, AIUnavailableReason& reason) {
  auto parsed = unavailableReasonFromRawValue(json.get_ref<const std::string&>());
  // Unknown names are rejected, not mapped to `unknown`, and `reason` is left untouched.
  if (!parsed) throw nlohmann::json::out_of_range::create(403, "not an unavailable reason", &json);
  reason = *parsed;
}

}  // namespace vx::ai
