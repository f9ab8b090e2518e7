/*
 * Picks the banner's language and looks up its texts in that language's bundle. The process-wide
 * values are function-local statics, each built at first use from the ones it needs: language and
 * resource bundle, then the language's bundle, then the pair of both. Later changes to the
 * language inputs therefore don't reach them. The choice for given inputs takes the same steps but
 * keeps nothing.
 */
#include "UpdateBanner/BannerTexts.h"

namespace updatebanner {

const std::vector<std::string>& BannerTexts::supportedLanguages() {
  static const std::vector<std::string> languages = {"en", "es"};
  return languages;
}

const std::string& BannerTexts::bannerLanguage() {
  static const std::string language = sillwork::chooseLanguage(sillwork::processLanguageInputs(), supportedLanguages());
  return language;
}

const sillwork::ResourceBundle& BannerTexts::resourceBundle() {
  static const sillwork::ResourceBundle bundle(QStringLiteral(":/Ottermast_UpdateBanner.bundle"));
  return bundle;
}

const sillwork::ResourceBundle& BannerTexts::bannerBundle() {
  static const sillwork::ResourceBundle bundle = resourceBundle().languageBundle(bannerLanguage());
  return bundle;
}

const BannerTexts& BannerTexts::process() {
  static const BannerTexts texts{bannerLanguage(), bannerBundle()};
  return texts;
}

BannerTexts BannerTexts::choose(const sillwork::LanguageInputs& inputs, const sillwork::ResourceBundle& resources) {
  auto language = sillwork::chooseLanguage(inputs, supportedLanguages());
  auto bundle = resources.languageBundle(language);
  // Moved only here, because finding the bundle above still needs the language.
  return {std::move(language), std::move(bundle)};
}

QString BannerTexts::text(const QString& key, const QStringList& arguments) const {
  return sillwork::formatText(bundle.localizedString(key), arguments);
}

}  // namespace updatebanner
