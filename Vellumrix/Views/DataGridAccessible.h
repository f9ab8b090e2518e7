#pragma once
// The record grid as a screen reader reads it: a table whose children are the header's cells,
// named as the header shows them, then the cells row by row, each column in its order on
// screen. Cells are made when asked for, so a table of any size costs nothing until it is read.

#include <cstdint>
#include <optional>

class QAccessibleEvent;

namespace vx::views {

class GridView;

// Makes grid views readable; called once by the first grid view.
void installGridAccessibility();

// The place of a cell among the accessible table's children, or -1 past what an int counts.
int gridChildIndex(const GridView& view, std::int64_t row, int visualColumn);

// Where the grid's events go instead of the platform's screen reader; none (the default) sends
// them to the platform, and only while a reader listens. Gives back the listener replaced.
using GridEventListener = void (*)(QAccessibleEvent* event);
GridEventListener listenToGridEvents(GridEventListener listener);

// Tells a screen reader that the keyboard's place moved to the view's current cell.
void announceGridFocus(GridView& view);

// Tells a screen reader that the cells of one row left the selection and those of another came
// into it.
void announceGridSelection(GridView& view, std::optional<std::int64_t> before, std::optional<std::int64_t> after);

}  // namespace vx::views
