/*
 * Reports paints of a table's rows through an event filter on the whole application. Each paint is
 * traced from the viewport to its scroll area and up through the parents to the nearest table
 * view, whose document goes to the callback.
 */
#include "RowsPainted.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>

#include "Vellumrix/Views/DataGrid.h"
#include "Vellumrix/Views/TableFileView.h"

namespace vx::bench {

RowsPaintedWatch::RowsPaintedWatch(std::function<void(const TableDocument&)> painted, QObject* parent)
    : QObject(parent), painted_(std::move(painted)) {
  QCoreApplication::instance()->installEventFilter(this);
}

RowsPaintedWatch::~RowsPaintedWatch() {
  if (auto* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool RowsPaintedWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
  auto* viewport = static_cast<QWidget*>(watched);
  auto* area = qobject_cast<QAbstractScrollArea*>(viewport->parentWidget());
  // A header is itself a scroll area inside the grid, so it has to be ruled out by type.
  if (area == nullptr || area->viewport() != viewport || qobject_cast<QHeaderView*>(area) != nullptr) return false;
  for (QWidget* ancestor = area; ancestor != nullptr; ancestor = ancestor->parentWidget()) {
    auto* view = qobject_cast<views::TableFileView*>(ancestor);
    if (view == nullptr) continue;
    const QWidget* grid = view->grid();
    if (grid != nullptr && (grid == area || grid->isAncestorOf(area)) && !view->document()->grid()->rows().empty()) {
      painted_(*view->document());
    }
    break;
  }
  // False lets the event go on to the widget; true would swallow the paint.
  return false;
}

}  // namespace vx::bench
