#pragma once
// Which of a module's own languages its texts use: decided from the program's localisations, the
// ones chosen for the user and the user's languages, independently of the program's own texts.

#include <string>
#include <string_view>
#include <vector>

#include "Sillwork/MainBundle.h"

namespace sillwork {

struct LanguageInputs {
  std::vector<std::string> localizations;
  std::vector<std::string> preferredLocalizations;
  std::vector<std::string> preferredLanguages;
  bool applicationBundle = false;

  bool operator==(const LanguageInputs&) const = default;
};

inline constexpr char defaultLanguage[] = "en";

// "es-MX", "es_419" → "es"; an identifier that names no language ("Base", "C", unknown) stays as it is.
std::string languageCode(std::string_view identifier);

// A program with localisations of its own (or packaged as an application) follows the first
// localisation chosen for the user; a tool or test host follows the user's languages. Anything
// not in `supported` gives "en".
std::string chooseLanguage(const LanguageInputs& inputs, const std::vector<std::string>& supported);

// The user's languages, best first, from the environment (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG).
std::vector<std::string> userPreferredLanguages();

LanguageInputs languageInputs(const MainBundle& bundle, std::vector<std::string> preferredLanguages);

// The inputs of this process: the main bundle and the user's languages, read now.
LanguageInputs processLanguageInputs();

}  // namespace sillwork
