#pragma once
// The record grid as a screen reader reads it: a table whose children are the header's cells,
// named as the header shows them, then the cells of the rows in sight, row by row, each column
// in its order on screen. Every cell is reached by its row and column; cells are made when asked
// for and those out of sight let go, so a table of any size costs what its rows in sight cost.

#include <cstdint>
#include <optional>

class QAccessibleEvent;

namespace vx::views {

class GridView;

// Makes grid views readable; called once by the first grid view.
void installGridAccessibility();

// Where the grid's events go instead of the platform's screen reader; none (the default) sends
// them to the platform, and only while a reader listens. Gives back the listener replaced.
using GridEventListener = void (*)(QAccessibleEvent* event);
GridEventListener listenToGridEvents(GridEventListener listener);

// Tells a screen reader that the keyboard's place moved to the view's current cell.
void announceGridFocus(GridView& view);
// The same, for a view the focus is entering: told after the platform says the table has the
// focus, so that a reader ends on the cell. A move told before then tells it instead.
void announceGridFocusAfterFocusIn(GridView& view);

// Tells a screen reader that the cells of one row left the selection and those of another came
// into it.
void announceGridSelection(GridView& view, std::optional<std::int64_t> before, std::optional<std::int64_t> after);

}  // namespace vx::views
