#pragma once
// A module's texts: a folder (usually compiled in, ":/Name.bundle") holding one "<language>.lproj"
// folder per language, each with a flat JSON object of English key → text in "Localizable.json".
// A key the table lacks shows as written, so the English keys are the English texts.

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

namespace sillwork {

class ResourceBundle {
 public:
  // The folder's texts; a missing folder gives a bundle without any, where every key shows as written.
  explicit ResourceBundle(QString path);
  // The folder as a bundle, or none when it is not a folder.
  static std::optional<ResourceBundle> open(const QString& path);

  const QString& path() const { return path_; }

  // The "<language>.lproj" folder inside, or this bundle itself when that folder is missing.
  ResourceBundle languageBundle(const std::string& language) const;

  // The key's text in this bundle's table, or the key itself.
  QString localizedString(const QString& key) const;

 private:
  QString path_;
  std::shared_ptr<const QHash<QString, QString>> table_;
};

// Fills "%@" placeholders in order ("%1$@" names one by position; "%%" is a percent sign). A missing
// argument leaves its placeholder as written.
QString formatText(const QString& format, const QStringList& arguments);

}  // namespace sillwork
