#pragma once
// The user's persisted settings: three switches stored as one JSON object under "settings".

#include <optional>
#include <string>
#include <string_view>

#include "Vellumrix/Model/SettingsStore.h"

namespace vx {

struct AppSettings {
  bool onboardingDone = false;  // the welcome sheet was completed
  bool showDeleted = false;     // tables opened from now on show their deleted records
  bool askAI = true;            // asking in plain English is on

  friend bool operator==(const AppSettings&, const AppSettings&) = default;

  // {"onboardingDone":false,"showDeleted":false,"askAI":true}: the members in this order, no
  // white space.
  std::string encoded() const;
  // Missing or null members take their defaults; anything else that is not a Boolean, bytes
  // that are not a JSON object, or none at all give the defaults. Member names are exact.
  static AppSettings decoded(const std::optional<std::string>& bytes);
  // The settings the bytes hold; none where the rules above make them the defaults.
  static std::optional<AppSettings> strictlyDecoded(std::string_view bytes);

  // Stored bytes that decode only to the defaults are rejected, so the store keeps them aside
  // instead of overwriting them.
  static AppSettings load(SettingsStore& store);
  SettingsSaveResult save(SettingsStore& store) const { return store.save(encoded()); }
};

}  // namespace vx
