#pragma once
// The banner's own texts, in English or Spanish, chosen by the menu module's language rule from the
// banner's own list of languages; the program's texts play no part.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "Sillwork/LanguageRule.h"
#include "Sillwork/ResourceBundle.h"

namespace updatebanner {

struct BannerTexts {
  std::string language;
  sillwork::ResourceBundle bundle;

  // The process's: `bannerLanguage()` and `bannerBundle()`.
  static const BannerTexts& process();
  // For these language inputs, from the compiled-in bundle unless another is given.
  static BannerTexts choose(const sillwork::LanguageInputs& inputs,
                            const sillwork::ResourceBundle& resources = resourceBundle());

  // The key's text with "%@" filled in order; a key without a translation shows as written.
  QString text(const QString& key, const QStringList& arguments = {}) const;

  static const std::vector<std::string>& supportedLanguages();
  // "en" or "es", chosen once per process.
  static const std::string& bannerLanguage();
  // The language's folder of the resource bundle (or the bundle itself), worked out once.
  static const sillwork::ResourceBundle& bannerBundle();
  // The compiled-in Ottermast_UpdateBanner.bundle.
  static const sillwork::ResourceBundle& resourceBundle();
};

}  // namespace updatebanner
