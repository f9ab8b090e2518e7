#include "Vellumrix/Model/AppSettings.h"

#include <nlohmann/json.hpp>

namespace vx {

std::string AppSettings::encoded() const {
  nlohmann::ordered_json json;
  json["onboardingDone"] = onboardingDone;
  json["showDeleted"] = showDeleted;
  json["askAI"] = askAI;
  return json.dump();
}

AppSettings AppSettings::decoded(const std::optional<std::string>& bytes) {
  AppSettings defaults;
  if (!bytes) return defaults;
  nlohmann::json json = nlohmann::json::parse(*bytes, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return defaults;
  AppSettings settings;
  for (auto [name, field] : {std::pair{"onboardingDone", &AppSettings::onboardingDone},
                             std::pair{"showDeleted", &AppSettings::showDeleted}, std::pair{"askAI", &AppSettings::askAI}}) {
    auto member = json.find(name);
    if (member == json.end() || member->is_null()) continue;
    if (!member->is_boolean()) return defaults;
    settings.*field = member->get<bool>();
  }
  return settings;
}

}  // namespace vx
