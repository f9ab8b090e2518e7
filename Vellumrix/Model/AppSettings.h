#pragma once
// The user's persisted settings: three switches stored as one JSON object under "settings".

#include <string>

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

  static AppSettings load(SettingsStore& store) { return decoded(store.load()); }
  void save(SettingsStore& store) const { store.save(encoded()); }
};

}  // namespace vx
