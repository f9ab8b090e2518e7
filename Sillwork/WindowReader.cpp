/*
 * Learns which window a view is in from an invisible child, and builds on that to follow the undo
 * stack the window publishes. The probe moves with its view and reports on being shown, which
 * leads `WindowUndoManagerReader` to switch its event filter to the new window. From then on,
 * changes of the window's undo property arrive through that filter. Both the probe and the reader
 * are children of the view and go with it.
 */
#include "Sillwork/WindowReader.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QVariant>

namespace sillwork {

WindowReader::Probe::Probe(QWidget* parent) : QWidget(parent) {
  setFixedSize(0, 0);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

bool WindowReader::Probe::event(QEvent* event) {
  // The base class handles the event first, so the report comes after Qt's own processing.
  const bool handled = QWidget::event(event);
  // A widget without a shown window yet may still be a window of its own: wait until shown.
  if (event->type() == QEvent::Show || (event->type() == QEvent::ParentChange && isVisible())) report();
  return handled;
}

void WindowReader::Probe::report() {
  // Without a parent, `window()` would be the probe itself.
  if (found && parentWidget()) found(window());
}

WindowReader::WindowReader(Found found) : found(std::move(found)) {}

WindowReader::Probe* WindowReader::makeView(QWidget* view) const {
  auto* probe = new Probe;
  // Set before the probe is shown below, since showing it already reports.
  probe->found = found;
  probe->setParent(view);
  probe->move(view->rect().center());
  probe->lower();
  // Qt does not show a child added to a visible parent by itself. With a hidden view, the probe
  // appears and reports when the view is shown.
  if (view->isVisible()) probe->show();
  return probe;
}

void WindowReader::updateView(Probe* probe) const {
  probe->found = found;
  // A hidden probe reports through its next Show event, by then with the new callback.
  if (probe->isVisible()) found(probe->window());
}

void publishUndoManager(QWidget* window, QUndoStack* stack) {
  window->setProperty(undoManagerProperty, QVariant::fromValue(QPointer<QUndoStack>(stack)));
}

QUndoStack* windowUndoManager(const QWidget* window) {
  // Null both when nothing was published and when the published stack has been destroyed.
  return window->property(undoManagerProperty).value<QPointer<QUndoStack>>().data();
}

WindowUndoManagerReader::WindowUndoManagerReader(QWidget* view, Found found)
    : QObject(view), found_(std::move(found)), view_(view) {
  view->installEventFilter(this);
  WindowReader([this](QWidget* window) { watch(window); }).makeView(view);
}

bool WindowUndoManagerReader::eventFilter(QObject* watched, QEvent* event) {
  // Qt shows children before the parent's own Show event, so the probe has already set `window_`
  // by now. This first report is made even when there is no stack.
  if (watched == view_ && event->type() == QEvent::Show && !reported_) {
    reported_ = true;
    last_ = window_ ? windowUndoManager(window_) : nullptr;
    found_(last_);
  } else if (watched == window_ && event->type() == QEvent::DynamicPropertyChange &&
             static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == undoManagerProperty) {
    changed();
  }
  // The filter only observes; returning true would keep the event from the view or window.
  return false;
}

void WindowUndoManagerReader::watch(QWidget* window) {
  // The probe repeats the same window on later shows, and this drops the repeats.
  if (window == window_) return;
  // Otherwise property changes in the window left behind would keep arriving here.
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  window_->installEventFilter(this);
  changed();
}

void WindowUndoManagerReader::changed() {
  // Before the first report, changes are not passed on: the Show branch reads the current stack
  // itself.
  if (!reported_) return;
  auto* stack = window_ ? windowUndoManager(window_) : nullptr;
  if (stack == last_) return;
  last_ = stack;
  found_(stack);
}

QWidget* readingWindowUndoManager(QWidget* view, WindowUndoManagerReader::Found found) {
  // Owned by the view through its QObject parent, so the pointer need not be kept.
  new WindowUndoManagerReader(view, std::move(found));
  return view;
}

}  // namespace sillwork
