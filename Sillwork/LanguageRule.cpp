/*
 * Reduces language identifiers to bare codes and picks a supported one from the program's
 * localisations or from the user's languages. `processLanguageInputs` gathers the facts of the
 * process, and `chooseLanguage` decides from what it is handed, so the choice can be worked out
 * for any set of inputs.
 */
#include "Sillwork/LanguageRule.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace sillwork {
namespace {

bool isSupported(const std::string& code, const std::vector<std::string>& supported) {
  return std::find(supported.begin(), supported.end(), code) != supported.end();
}

// "Base" alone does not count as a localisation: {"Base"} outside an ".app" folder gives false,
// {"Base", "en"} gives true.
bool followsApplication(const LanguageInputs& inputs) {
  const auto& names = inputs.localizations;
  const bool ownLocalization = std::any_of(names.begin(), names.end(), [](const auto& name) { return name != "Base"; });
  return ownLocalization || inputs.applicationBundle;
}

}  // namespace

std::string languageCode(std::string_view identifier) {
  const QLocale locale(QString::fromUtf8(identifier.data(), qsizetype(identifier.size())));
  const auto language = locale.language();
  // QLocale falls back to the C locale for a name it cannot parse, so C here also means "not
  // recognised".
  if (language == QLocale::AnyLanguage || language == QLocale::C) return std::string(identifier);
  return QLocale::languageToCode(language).toStdString();
}

std::string chooseLanguage(const LanguageInputs& inputs, const std::vector<std::string>& supported) {
  if (followsApplication(inputs)) {
    if (inputs.preferredLocalizations.empty()) return defaultLanguage;
    auto code = languageCode(inputs.preferredLocalizations.front());
    // Only the front entry counts on this path: {"fr", "es"} with "en" and "es" supported gives
    // "en". The loop below, given the same two as user languages, skips "fr" and returns "es".
    return isSupported(code, supported) ? code : defaultLanguage;
  }
  for (const auto& identifier : inputs.preferredLanguages) {
    auto code = languageCode(identifier);
    if (isSupported(code, supported)) return code;
  }
  return defaultLanguage;
}

std::vector<std::string> userPreferredLanguages() {
  std::vector<std::string> languages;
  for (const auto& name : QLocale::system().uiLanguages()) languages.push_back(name.toStdString());
  return languages;
}

LanguageInputs languageInputs(const MainBundle& bundle, std::vector<std::string> preferredLanguages) {
  return {bundle.localizations, bundle.preferredLocalizations, std::move(preferredLanguages),
          bundle.isApplicationBundle()};
}

LanguageInputs processLanguageInputs() { return languageInputs(MainBundle::main(), userPreferredLanguages()); }

}  // namespace sillwork
