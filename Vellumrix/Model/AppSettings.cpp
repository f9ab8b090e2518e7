/*
 * Turns the switches into JSON text and back; strictlyDecoded() does the parsing for both readers:
 * decoded() answers its refusal with the defaults, while load() also has the store reject the
 * bytes.
 */
#include "Vellumrix/Model/AppSettings.h"

#include <nlohmann/json.hpp>

#include "Vellumrix/Model/JSONFile.h"

namespace vx {

std::string AppSettings::encoded() const {
  // Keeps insertion order; plain nlohmann::json would sort the names.
  nlohmann::ordered_json json;
  json["onboardingDone"] = onboardingDone;
  json["showDeleted"] = showDeleted;
  json["askAI"] = askAI;
  return json.dump();
}

AppSettings AppSettings::decoded(const std::optional<std::string>& bytes) {
  if (!bytes) return {};
  return strictlyDecoded(*bytes).value_or(AppSettings{});
}

AppSettings AppSettings::load(SettingsStore& store) {
  auto bytes = store.load();
  // Nothing stored is no refusal, so reject() is not called.
  if (!bytes) return {};
  if (auto settings = strictlyDecoded(*bytes)) return *settings;
  store.reject();
  return {};
}

std::optional<AppSettings> AppSettings::strictlyDecoded(std::string_view bytes) {
  auto json = parseBoundedJSON(bytes);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  AppSettings settings;
  for (auto [name, field] : {std::pair{"onboardingDone", &AppSettings::onboardingDone},
                             std::pair{"showDeleted", &AppSettings::showDeleted}, std::pair{"askAI", &AppSettings::askAI}}) {
    auto member = json.find(name);
    if (member == json.end() || member->is_null()) continue;
    // One wrong type discards members already read: {"onboardingDone":true,"askAI":1} gives none,
    // not a half-filled result.
    if (!member->is_boolean()) return std::nullopt;
    settings.*field = member->get<bool>();
  }
  return settings;
}

}  // namespace vx
