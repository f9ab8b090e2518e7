#pragma once
// The engine's own windows carry a mark: the banner never settles on them, and centring after
// an install moves only them.

#include <QVariant>
#include <QWidget>

namespace updateengine {

inline constexpr char updaterWindowProperty[] = "updateengine.updaterWindow";

inline void markUpdaterWindow(QWidget* window) { window->setProperty(updaterWindowProperty, true); }

// A marked window, or a window inside one.
inline bool isUpdaterWindow(const QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (widget->property(updaterWindowProperty).toBool()) return true;
  }
  return false;
}

}  // namespace updateengine
