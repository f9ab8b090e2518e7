/*
 * Checks the close guard, the window probe and the undo stack reader on real windows. Most tests
 * create their own guard, while one goes through the shared instance and has to restore its hook.
 * Tests that depend on the active window first wait for or assert that state, because
 * `closeKeyWindow` acts on whichever window is active.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QMainWindow>
#include <QTest>
#include <QWindow>

#include "Sillwork/CloseGuard.h"
#include "Sillwork/MenuBaseline.h"
#include "Sillwork/WindowReader.h"
#include "support/ActiveWindow.h"

namespace sillwork {
namespace {

// A window that counts how often its own close handling was asked.
class CountingWindow : public QMainWindow {
 public:
  // Stays 0 when the guard's filter answers the close event in the window's place.
  int closeEvents = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closeEvents;
    QMainWindow::closeEvent(event);
  }
};

enum class Path { closeButton, closeKeyWindow, closeIfAllowed, closeWindowCommand };

TEST(CloseGuard, TheHookDecidesEveryPathToCloseTheGuardedWindow) {
  // Four paths with two answers make eight passes, each with a new guard, window and counter, so
  // that no pass sees the count or closed state of another.
  for (const auto path : {Path::closeButton, Path::closeKeyWindow, Path::closeIfAllowed, Path::closeWindowCommand}) {
    for (const bool allow : {true, false}) {
      const auto label = ::testing::Message() << "path " << int(path) << " allow " << allow;
      CloseGuard guard;
      int asked = 0;
      guard.shouldClose = [&] {
        ++asked;
        return allow;
      };
      CountingWindow window;
      guard.attach(&window);
      guard.attach(&window);  // a second attach changes nothing
      // The command calls this local guard; `CloseWindowAction::guarded` would go to the shared
      // one, whose hook is not under test here.
      menuBaseline(&window, CloseWindowAction{[&] { guard.closeKeyWindow(); }}, std::nullopt);
      // Both `closeKeyWindow` and the Ctrl+W shortcut need the window to be active.
      ASSERT_TRUE(testing::showActive(window)) << label;
      switch (path) {
        // Closing the native window sends the close event straight to the widget, so here the
        // filter is what asks the hook.
        case Path::closeButton: window.windowHandle()->close(); break;
        case Path::closeKeyWindow: guard.closeKeyWindow(); break;
        case Path::closeIfAllowed: EXPECT_EQ(guard.closeIfAllowed(&window), allow) << label; break;
        case Path::closeWindowCommand: QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier); break;
      }
      // The other three paths ask the hook before closing. A count of 2 on an allowed close would
      // mean that the filter had asked again despite `closing_`.
      EXPECT_EQ(asked, 1) << label;
      EXPECT_EQ(window.isVisible(), !allow) << label;
      EXPECT_EQ(window.closeEvents, 0) << label;  // the guard answers for the window
    }
  }
}

TEST(CloseGuard, AnotherWindowInFrontClosesNormally) {
  CloseGuard guard;
  // A refusing hook makes the difference visible: `other` can close only if the hook is not
  // consulted for it.
  guard.shouldClose = [] { return false; };
  CountingWindow guarded, other;
  guard.attach(&guarded);
  guarded.show();
  ASSERT_TRUE(testing::showActive(other));
  guard.closeKeyWindow();
  EXPECT_FALSE(other.isVisible());
  // One event shows that the unguarded window went through its own close handling.
  EXPECT_EQ(other.closeEvents, 1);
  EXPECT_TRUE(guarded.isVisible());
}

TEST(CloseGuard, ForgetsAWindowThatIsGoneAndDoesNothingWithoutAWindow) {
  CloseGuard guard;
  guard.shouldClose = [] { return false; };
  {
    QMainWindow window;
    guard.attach(&window);
    EXPECT_EQ(guard.main, &window);
  }
  // The window ended with its scope, and the QPointer cleared itself.
  EXPECT_EQ(guard.main, nullptr);
  // Makes sure the next call meets the case without an active window; it passes by returning
  // without a crash.
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  guard.closeKeyWindow();
}

TEST(CloseGuard, GuardingCloseAttachesTheViewsWindowWhenShown) {
  QMainWindow window;
  auto* view = new QWidget;
  window.setCentralWidget(guardingClose(view));
  // `guardingClose` attaches nothing until the view is shown. This also relies on no earlier
  // window still being held by the shared guard.
  EXPECT_EQ(CloseGuard::shared().main, nullptr);
  window.show();
  EXPECT_EQ(CloseGuard::shared().main, &window);
  CloseGuard::shared().shouldClose = [] { return false; };
  window.windowHandle()->close();
  EXPECT_TRUE(window.isVisible());
  // The shared guard outlives this test, so a refusing hook left in place would also apply to
  // windows guarded later.
  CloseGuard::shared().shouldClose = [] { return true; };
}

TEST(WindowReader, ReportsTheWindowAndTheNextOneAfterAMove) {
  QMainWindow first, second;
  std::vector<QWidget*> found;
  auto* view = new QWidget;
  first.setCentralWidget(view);
  auto* probe = WindowReader([&](QWidget* window) { found.push_back(window); }).makeView(view);
  first.show();
  ASSERT_FALSE(found.empty());
  // Only the latest report is compared, because a probe may report the same window more than once.
  EXPECT_EQ(found.back(), &first);

  // The probe is not reparented itself; it travels as the view's child, and its Show event in the
  // second window brings the new report.
  second.setCentralWidget(view);
  second.show();
  EXPECT_EQ(found.back(), &second);

  std::vector<QWidget*> updated;
  WindowReader([&](QWidget* window) { updated.push_back(window); }).updateView(probe);
  // Exactly one entry: `updateView` reports at once for a visible probe, and only to the new
  // callback.
  EXPECT_EQ(updated, std::vector<QWidget*>{&second});
}

TEST(WindowUndoManagerReader, ReportsOnceOnShowThenOnlyRealChanges) {
  QMainWindow first, second;
  QUndoStack a, b, c;
  publishUndoManager(&first, &a);
  // Published before the view arrives, so `&c` can be noticed only through the move to the second
  // window.
  publishUndoManager(&second, &c);
  std::vector<QUndoStack*> found;
  auto* view = new QWidget;
  first.setCentralWidget(readingWindowUndoManager(view, [&](QUndoStack* stack) { found.push_back(stack); }));
  // Building the reader reports nothing while the view is hidden.
  EXPECT_TRUE(found.empty());
  first.show();
  // The same stack again, which must add no entry.
  publishUndoManager(&first, &a);
  publishUndoManager(&first, &b);
  publishUndoManager(&first, nullptr);
  second.setCentralWidget(view);
  second.show();
  // Showing gives `&a`, the repeat nothing, then come `&b`, null for the withdrawn stack, and `&c`
  // after the move: four entries from five steps.
  EXPECT_EQ(found, (std::vector<QUndoStack*>{&a, &b, nullptr, &c}));
}

}  // namespace
}  // namespace sillwork
