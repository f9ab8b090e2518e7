#pragma once
// The Gantt chart on screen: task names on the left, the time scale and the bars on the right.
// One scroll area whose viewport paints only the rows and days in view, so a plan of any length
// makes no widget per task. Names and bars scroll vertically together; only the chart scrolls
// sideways. A click on a name or a row selects that task.

#include <QAbstractScrollArea>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Vellumrix/Views/GanttPainter.h"
#include "VellumrixKit/Plan/GanttLayout.h"
#include "VellumrixKit/Plan/ProjectPlan.h"

namespace vx::views {

// The plan view's measures, in points.
struct GanttMeasures {
  double dayWidth = 26;  // upper bound of the width of a day
  double rowHeight = 26;
  double header = 30;
  std::int64_t rowsPerCanvas = 100;  // rows painted as one block
};

class GanttView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit GanttView(QWidget* parent = nullptr);
  ~GanttView() override;

  // The plan is fixed while shown; a new one resets both scroll positions.
  void setPlan(std::shared_ptr<const ProjectPlan> plan, GanttMeasures measures = {});
  const ProjectPlan* plan() const { return plan_.get(); }
  std::int64_t taskCount() const;
  const GanttMeasures& measures() const { return measures_; }
  const vx::GanttView::ChartGeometry& geometry() const { return geometry_; }

  // From the caller's selection; sends no signal.
  void setSelection(std::optional<std::int64_t> task);
  std::optional<std::int64_t> selection() const { return selection_; }
  // What a click on the task does: selects it unless it is selected already.
  void selectTask(std::int64_t task);

  // The task whose name or row is at a point of the viewport; none on the header, the
  // divider, right of the chart or below the last row.
  std::optional<std::int64_t> taskAt(QPoint viewportPoint) const;
  // The task's row across both columns, in viewport coordinates (it may lie out of view).
  QRectF rowRect(std::int64_t task) const;
  // Scrolls vertically so that the task's row is in view.
  void scrollToTask(std::int64_t task);

 signals:
  // The user picked another task.
  void taskSelected(qint64 task);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  QSize viewportSizeHint() const override;

 private:
  double chartLeft() const { return ganttNameColumnWidth + ganttDividerWidth; }
  double contentHeight() const;
  std::optional<std::int64_t> rowAtContentY(double y) const;
  void updateScrollBars();
  void forEachVisibleBlock(double viewHeight,
                           const std::function<void(std::int64_t lo, std::int64_t hi, double top)>& draw) const;

  std::shared_ptr<const ProjectPlan> plan_;
  GanttMeasures measures_;
  vx::GanttView::ChartGeometry geometry_;
  std::optional<std::int64_t> selection_;
  QWidget* scrollBarSpacer_;
};

}  // namespace vx::views
