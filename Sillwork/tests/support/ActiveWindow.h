#pragma once
// Shows a window and waits until it is the active one, as a click on it would make it.

#include <QTest>
#include <QWidget>

namespace sillwork::testing {

inline bool showActive(QWidget& window) {
  window.show();
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

}  // namespace sillwork::testing
