/*
 * Remembers the keyboard focus as a class name and a rank, and later finds the matching control in
 * another view. Both functions number the controls through controlsOfKind, so a rank counted in
 * one view can serve as an index in the other.
 */
#include "Vellumrix/Views/FocusPlace.h"

#include <QApplication>
#include <vector>

namespace vx::views {
namespace {

bool takesFocus(const QWidget& widget) { return widget.focusPolicy() != Qt::NoFocus; }

std::vector<QWidget*> controlsOfKind(const QWidget& view, const QByteArray& kind) {
  std::vector<QWidget*> found;
  for (QWidget* child : view.findChildren<QWidget*>()) {
    if (takesFocus(*child) && kind == child->metaObject()->className()) found.push_back(child);
  }
  return found;
}

}  // namespace

std::optional<FocusPlace> focusPlace(const QWidget& view) {
  QWidget* focused = QApplication::focusWidget();
  // The view itself does not count as a place: only a descendant has a rank among the view's
  // controls.
  if (focused == nullptr || focused == &view || !view.isAncestorOf(focused)) return std::nullopt;
  FocusPlace place{focused->metaObject()->className(), 0};
  for (QWidget* control : controlsOfKind(view, place.kind)) {
    if (control == focused) return place;
    ++place.rank;
  }
  return place;  // a control that refuses the focus yet has it: its kind's first is as good a place
}

bool restoreFocus(QWidget& view, const FocusPlace& place) {
  const std::vector<QWidget*> same = controlsOfKind(view, place.kind);
  // A rank of 2 needs at least three controls of the kind; with fewer, the walk below takes over.
  QWidget* target = place.rank < static_cast<int>(same.size()) ? same[static_cast<std::size_t>(place.rank)] : nullptr;
  // isVisibleTo asks whether the control would show once the view does, so this works on a view
  // not yet on screen.
  if (target == nullptr || !target->isVisibleTo(&view) || !target->isEnabled()) {
    target = nullptr;
    // The focus chain is a ring through the whole window: the walk also meets widgets outside the
    // view, and coming back to the view ends it.
    for (QWidget* next = view.nextInFocusChain(); next != &view; next = next->nextInFocusChain()) {
      if (view.isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(&view) &&
          next->isEnabled()) {
        target = next;
        break;
      }
    }
  }
  if (target == nullptr) return false;
  target->setFocus(Qt::OtherFocusReason);
  return true;
}

}  // namespace vx::views
