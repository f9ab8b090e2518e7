/*
 * Puts text on Qt's general clipboard, reading the bytes as UTF-8 by length.
 */
#include "Vellumrix/Platform/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vx::platform {

void QtPasteboard::setText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace vx::platform
