#pragma once
// The model's words as Qt texts: a localisation key looked up for the current language, a
// template filled in order, and ready UTF-8 texts (file names, sentences) shown as they are.

#include <QString>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Vellumrix/Model/Localization.h"

namespace vx::views {

inline QString qtext(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline QString uiText(std::string_view key) { return qtext(localized(key)); }
inline QString uiFormat(std::string_view key, std::initializer_list<TextArgument> arguments) {
  return qtext(localizedFormat(key, arguments));
}
inline std::string utf8(const QString& text) { return text.toStdString(); }

// A label wraps between words only, and a run of letters wider than its column (a file name
// without spaces) would be cut off at both sides: such a run gets a zero-width space, where it
// may break, every `run` characters.
inline QString wrappable(const QString& text, int run = 24) {
  QString out;
  out.reserve(text.size() + text.size() / run);
  int letters = 0;
  for (const QChar c : text) {
    const bool joined = c.isLowSurrogate() || c.isMark();
    if (c.isSpace()) {
      letters = 0;
    } else if (letters >= run && !joined) {
      out += QChar(0x200B);
      letters = 0;
    }
    out += c;
    if (!c.isSpace() && !joined) ++letters;
  }
  return out;
}

}  // namespace vx::views
