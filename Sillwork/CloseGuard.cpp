/*
 * Sits as an event filter on the windows it is attached to and turns their close events into a
 * question to the `shouldClose` hook. Paths that have already asked the hook go on through
 * `closeAllowed`, which marks the window in `closing_` so that the filter lets the resulting event
 * pass without a second question.
 */
#include "Sillwork/CloseGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVariant>

#include "Sillwork/MenuBaseline.h"
#include "Sillwork/WindowReader.h"

namespace sillwork {
namespace {

constexpr char guardProperty[] = "sillwork.closeGuard";

}  // namespace

const CloseWindowAction CloseWindowAction::guarded{[] { CloseGuard::shared().closeKeyWindow(); }};

CloseGuard::CloseGuard() = default;

CloseGuard& CloseGuard::shared() {
  static auto* guard = new CloseGuard;  // never released: windows may outlive any owner
  return *guard;
}

void CloseGuard::attach(QWidget* window) {
  main = window;
  // The property records which guard is already the window's filter. `main` is set before this
  // test, so attaching an earlier window again makes it the guarded one without filtering it
  // twice.
  if (window->property(guardProperty).value<QObject*>() == this) return;
  window->setProperty(guardProperty, QVariant::fromValue<QObject*>(this));
  window->installEventFilter(this);
}

void CloseGuard::closeKeyWindow() {
  auto* window = QApplication::activeWindow();
  if (!window) return;
  if (main && main == window) {
    if (shouldClose()) closeAllowed(window);
    return;
  }
  // No question is asked here; if this window was attached earlier, its filter still asks.
  window->close();
}

bool CloseGuard::closeIfAllowed(QWidget* window) {
  const bool allowed = shouldClose();
  if (allowed) closeAllowed(window);
  return allowed;
}

bool CloseGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close) return false;
  // Accepted here, the close never reaches the window's own closeEvent.
  const bool allowed = watched == closing_ || shouldClose();
  event->setAccepted(allowed);
  return true;
}

void CloseGuard::closeAllowed(QWidget* window) {
  // Put back afterwards instead of cleared, so an allowed close begun during another leaves the
  // outer window marked. The QPointer covers a window that is deleted meanwhile.
  QPointer<QWidget> previous = closing_;
  closing_ = window;
  window->close();
  closing_ = previous;
}

QWidget* guardingClose(QWidget* view) {
  WindowReader([](QWidget* window) { CloseGuard::shared().attach(window); }).makeView(view);
  return view;
}

}  // namespace sillwork
