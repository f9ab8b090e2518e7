/*
 * Reads a folder's JSON table of texts into memory and fills placeholders in the texts it yields.
 * A bundle reads its table once, on construction, and a language's bundle is another one opened on
 * a subfolder. Lookups and formatting have no error result: what cannot be resolved comes back as
 * it was written.
 */
#include "Sillwork/ResourceBundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace sillwork {
namespace {

constexpr char tableName[] = "Localizable.json";

// A missing or damaged table is an empty one: every key then shows in English.
QHash<QString, QString> readTable(const QString& folder) {
  QHash<QString, QString> table;
  QFile file(QDir(folder).filePath(tableName));
  if (!file.open(QIODevice::ReadOnly)) return table;
  // Unreadable JSON gives a null document, whose object is empty, so the loop adds nothing.
  const auto object = QJsonDocument::fromJson(file.readAll()).object();
  for (auto entry = object.begin(); entry != object.end(); ++entry) {
    if (entry.value().isString()) table.insert(entry.key(), entry.value().toString());
  }
  return table;
}

}  // namespace

// `path_` must stay declared before `table_`: members are initialised in that order, and the table
// is read from the stored path. Copies of a bundle share the one constant table.
ResourceBundle::ResourceBundle(QString path)
    : path_(std::move(path)), table_(std::make_shared<const QHash<QString, QString>>(readTable(path_))) {}

std::optional<ResourceBundle> ResourceBundle::open(const QString& path) {
  if (!QFileInfo(path).isDir()) return std::nullopt;
  return ResourceBundle(path);
}

ResourceBundle ResourceBundle::languageBundle(const std::string& language) const {
  const auto folder = QDir(path_).filePath(QString::fromStdString(language) + QStringLiteral(".lproj"));
  // The fallback applies only when the folder is missing. A language folder without a usable table
  // still gives its own, empty bundle, not this one's texts.
  return open(folder).value_or(*this);
}

QString ResourceBundle::localizedString(const QString& key) const { return table_->value(key, key); }

namespace {

// The argument a placeholder at `at` names and how long it is, or none when it is not one.
struct Placeholder {
  qsizetype length = 0;
  int argument = -1;  // -1: the next in order
};

// Takes `at` as the position of a '%'. For "%12$@" at 0 the digits end at 3, giving length 3 + 2 -
// 0 = 5 and argument 11, as written positions count from 1.
std::optional<Placeholder> placeholderAt(const QString& format, qsizetype at) {
  if (format.mid(at, 2) == QStringLiteral("%@")) return Placeholder{2, -1};
  qsizetype end = at + 1;
  while (end < format.size() && format[end].isDigit()) ++end;
  if (end == at + 1 || format.mid(end, 2) != QStringLiteral("$@")) return std::nullopt;
  const int position = format.mid(at + 1, end - at - 1).toInt();
  // Rejects "%0$@", and also a number too large for an int, which `toInt` turns into 0.
  if (position < 1) return std::nullopt;
  return Placeholder{end + 2 - at, position - 1};
}

}  // namespace

// Walks the format once and never rescans inserted arguments, so a "%@" inside an argument stays
// as text.
QString formatText(const QString& format, const QStringList& arguments) {
  QString text;
  int next = 0;
  for (qsizetype at = 0; at < format.size();) {
    if (format[at] != QLatin1Char('%')) {
      text += format[at++];
      continue;
    }
    if (format.mid(at, 2) == QStringLiteral("%%")) {
      text += QLatin1Char('%');
      at += 2;
      continue;
    }
    const auto placeholder = placeholderAt(format, at);
    if (!placeholder) {
      text += format[at++];
      continue;
    }
    // Only unnumbered placeholders advance `next`: "%2$@ %@" with {"a", "b"} gives "b a".
    const int index = placeholder->argument >= 0 ? placeholder->argument : next++;
    // "%@ %@" with the single argument "x" gives "x %@".
    text += index < arguments.size() ? arguments[index] : format.mid(at, placeholder->length);
    at += placeholder->length;
  }
  return text;
}

}  // namespace sillwork
