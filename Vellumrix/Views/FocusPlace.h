#pragma once
// Where the keyboard focus stood in a view that is about to be made anew (a table read again,
// another document shown), so that the new view hands it to the control in the same place
// instead of dropping it: a reader would hear nothing, and the next Tab would start over.

#include <QByteArray>
#include <QWidget>
#include <optional>

namespace vx::views {

// The focused control's kind and its rank among the controls of that kind in the view, in the
// order the view made them: views made anew from the same code make theirs in the same order.
struct FocusPlace {
  QByteArray kind;
  int rank = 0;
  bool operator==(const FocusPlace&) const = default;
};

// Where the focus is within `view`; none when it is elsewhere.
std::optional<FocusPlace> focusPlace(const QWidget& view);

// Focuses the control at that place in `view`, else the first one a Tab would reach in it.
// False when `view` has no control that takes the focus.
bool restoreFocus(QWidget& view, const FocusPlace& place);

}  // namespace vx::views
