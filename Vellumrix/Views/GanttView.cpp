/*
 * Shows a plan as a scrolling chart beside a name column that stays put sideways, and offers its
 * task rows to assistive technology as buttons. setPlan stores the plan, works out the geometry
 * and resets selection and scrolling; painting, hit testing and row rectangles then derive from
 * the plan, the measures and the two scroll bar values. A click and an accessibility press both
 * end in selectTask, which changes the selection and emits the signal. The drawing is done by
 * GanttPainter, which gets the visible rows in blocks, with a transform set for each.
 */
#include "Vellumrix/Views/GanttView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace vx::views {
namespace {

// Rounds up so that a fraction of a pixel can still be scrolled to, and limits the value first,
// since converting a double beyond the range of int is undefined.
int clampedInt(double value) { return static_cast<int>(std::clamp(std::ceil(value), 0.0, double(INT_MAX))); }

// One task row as voice-over reads it: a button with the task's name and its dates as value.
class GanttRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  GanttRowAccessible(GanttView* view, std::int64_t row) : view_(view), row_(row) {}

  // A screen reader may hold on to a row longer than the view or its plan lasts: the QPointer
  // turns null with the view, and a shorter plan leaves the row past its end.
  bool isValid() const override { return view_ && view_->plan() && row_ < view_->taskCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::Button; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    const PlanTask& task = view_->plan()->tasks()[static_cast<std::size_t>(row_)];
    if (t == QAccessible::Name) return ganttTaskName(task);
    if (t == QAccessible::Value) return QString::fromStdString(vx::GanttView::rowAccessibilityValue(task));
    return {};
  }

  QRect rect() const override {
    if (!isValid()) return {};
    // rowRect is in viewport coordinates; the rectangle is widened to whole pixels and then moved
    // to screen coordinates, as the interface requires.
    QRect local = view_->rowRect(row_).toAlignedRect();
    return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    s.selectable = true;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selected = view_->selection() == row_;
    s.offscreen = !view_->rowRect(row_).intersects(QRectF(view_->viewport()->rect()));
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  void doAction(const QString& name) override {
    // Goes through selectTask, so a press emits taskSelected just as a click does.
    if (name == pressAction() && isValid()) view_->selectTask(row_);
  }

 private:
  QPointer<GanttView> view_;
  std::int64_t row_;
};

// The chart as one container labelled "Gantt chart" whose children are its task rows, made
// when asked for: a long plan gets no interface per task up front.
class GanttViewAccessible final : public QAccessibleWidget {
 public:
  explicit GanttViewAccessible(GanttView* view) : QAccessibleWidget(view, QAccessible::Grouping) {}
  ~GanttViewAccessible() override { forget(); }

  // The interface counts in int, so a longer plan is cut off at INT_MAX rows.
  int childCount() const override { return static_cast<int>(std::min<std::int64_t>(view()->taskCount(), INT_MAX)); }

  // Rows are made on first request and kept by id in children_. A change of plan drops them all
  // before the index is looked up, so a row made for the old plan is not handed out for the new
  // one.
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (view()->plan() != shownPlan_) forget();
    shownPlan_ = view()->plan();
    // The 0 is a placeholder for a new entry; registering the interface supplies the real id and
    // gives Qt the ownership.
    auto [it, added] = children_.try_emplace(index, 0);
    if (added) {
      it->second = QAccessible::registerAccessibleInterface(new GanttRowAccessible(view(), index));
    }
    return QAccessible::accessibleInterface(it->second);
  }

  // Searches just the rows made so far; an interface that is not among them gives -1.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [row, id] : children_) {
      if (QAccessible::accessibleInterface(id) == child) return static_cast<int>(row);
    }
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    // Assistive technology asks in screen coordinates, while taskAt expects viewport ones.
    auto task = view()->taskAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return task ? child(static_cast<int>(*task)) : nullptr;
  }

 private:
  GanttView* view() const { return static_cast<GanttView*>(widget()); }

  // Deleting through the registry frees each interface and its id together; the ids left in the
  // map would then lead nowhere, so it is cleared at once.
  void forget() const {
    for (const auto& [row, id] : children_) QAccessible::deleteAccessibleInterface(id);
    children_.clear();
  }

  mutable std::unordered_map<std::int64_t, QAccessible::Id> children_;
  mutable const ProjectPlan* shownPlan_ = nullptr;
};

QAccessibleInterface* ganttAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(GanttView::staticMetaObject.className()) && object && object->isWidgetType()) {
    return new GanttViewAccessible(static_cast<GanttView*>(object));
  }
  // Null lets Qt go on to its other factories for widgets of other classes.
  return nullptr;
}

}  // namespace

GanttView::GanttView(QWidget* parent) : QAbstractScrollArea(parent), scrollBarSpacer_(new QWidget(this)) {
  // A static initialiser runs once per process, so further views do not install the factory again.
  static const bool factoryInstalled = (QAccessible::installFactory(ganttAccessibleFactory), true);
  (void)factoryInstalled;
  setAccessibleName(ganttChartText());
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The horizontal bar belongs to the chart: it starts right of the names.
  scrollBarSpacer_->setFixedWidth(static_cast<int>(chartLeft()));
  addScrollBarWidget(scrollBarSpacer_, Qt::AlignLeft);
  updateScrollBars();
}

GanttView::~GanttView() = default;

// Replaces everything that depends on the plan. The geometry comes before the scroll bars, whose
// ranges are computed from it. A null plan is allowed: it leaves an empty geometry, no tasks and a
// bare background.
void GanttView::setPlan(std::shared_ptr<const ProjectPlan> plan, GanttMeasures measures) {
  plan_ = std::move(plan);
  measures_ = measures;
  // Hit testing and block drawing divide by the rows per block, so zero must not get through.
  measures_.rowsPerCanvas = std::max<std::int64_t>(measures_.rowsPerCanvas, 1);
  geometry_ = plan_ ? vx::GanttView::chartGeometry(*plan_, measures_.dayWidth, false) : vx::GanttView::ChartGeometry{};
  // The selection was an index into the old plan. It is dropped without emitting taskSelected.
  selection_.reset();
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  updateScrollBars();
  viewport()->update();
  if (QAccessible::isActive()) {
    // Tells a running screen reader that the children have changed, so that it asks for the rows
    // again.
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
  }
}

std::int64_t GanttView::taskCount() const { return plan_ ? plan_->rowCount() : 0; }

// Changes the selection without a signal, so an owner can set it from its own state without
// hearing it back. The index is not checked here; one outside the plan matches no row when
// painting.
void GanttView::setSelection(std::optional<std::int64_t> task) {
  if (task == selection_) return;
  selection_ = task;
  viewport()->update();
}

void GanttView::selectTask(std::int64_t task) {
  // Selecting the current task again does nothing, so the signal stands for a real change.
  if (task < 0 || task >= taskCount() || selection_ == task) return;
  setSelection(task);
  emit taskSelected(task);
}

double GanttView::contentHeight() const {
  return measures_.header + static_cast<double>(taskCount()) * measures_.rowHeight;
}

// Finds the block first and then the row inside it. With a header of 30, rows of 26 and 200 rows
// per block, y = 5300 lies 5270 below the header: block 1, whose first row is 200, and 70 units
// into it. selectRow gets that 70 and the block's row limits.
std::optional<std::int64_t> GanttView::rowAtContentY(double y) const {
  double rowsY = y - measures_.header;
  if (rowsY < 0) return std::nullopt;
  double blockHeight = static_cast<double>(measures_.rowsPerCanvas) * measures_.rowHeight;
  auto block = static_cast<std::int64_t>(std::floor(rowsY / blockHeight));
  std::int64_t lo = block * measures_.rowsPerCanvas;
  if (lo >= taskCount()) return std::nullopt;
  std::int64_t hi = std::min(taskCount(), lo + measures_.rowsPerCanvas);
  return vx::GanttView::selectRow(rowsY - static_cast<double>(lo) * measures_.rowHeight, measures_.rowHeight, lo, hi);
}

// Takes a viewport point. Names do not scroll sideways, so the horizontal scroll value counts for
// the chart alone. The divider, a point left of the view and the space right of the chart's end
// belong to no task.
std::optional<std::int64_t> GanttView::taskAt(QPoint point) const {
  double contentY = point.y() + verticalScrollBar()->value();
  if (point.x() >= 0 && point.x() < ganttNameColumnWidth) return rowAtContentY(contentY);
  double chartX = point.x() - chartLeft() + horizontalScrollBar()->value();
  if (point.x() < chartLeft() || chartX >= geometry_.chartSize().width) return std::nullopt;
  return rowAtContentY(contentY);
}

// In viewport coordinates, so the top is negative for a row scrolled off above. The width is the
// whole viewport's, names and chart together.
QRectF GanttView::rowRect(std::int64_t task) const {
  double top = measures_.header + static_cast<double>(task) * measures_.rowHeight - verticalScrollBar()->value();
  return {0, top, static_cast<double>(viewport()->width()), measures_.rowHeight};
}

// Moves by the least that brings the row in, and not at all when it is fully visible. Rounding
// goes away from zero: a top of -3.5 scrolls by 4, where 3 would leave half a pixel hidden.
void GanttView::scrollToTask(std::int64_t task) {
  QRectF row = rowRect(task);
  QScrollBar* bar = verticalScrollBar();
  if (row.top() < 0) {
    bar->setValue(bar->value() + static_cast<int>(std::floor(row.top())));
  } else if (row.bottom() > viewport()->height()) {
    bar->setValue(bar->value() + static_cast<int>(std::ceil(row.bottom() - viewport()->height())));
  }
}

// Must run after any change of plan, measures or viewport size. Each range is the content less
// what fits: 5230 units in a viewport 600 high scroll from 0 to 4630. Steps are kept at 1 or more,
// so that the bars still move when a measure rounds down to nothing.
void GanttView::updateScrollBars() {
  int height = viewport()->height();
  int chartWidth = std::max(0, viewport()->width() - static_cast<int>(chartLeft()));
  verticalScrollBar()->setRange(0, std::max(0, clampedInt(contentHeight()) - height));
  verticalScrollBar()->setPageStep(std::max(1, height));
  verticalScrollBar()->setSingleStep(std::max(1, static_cast<int>(measures_.rowHeight)));
  horizontalScrollBar()->setRange(0, std::max(0, clampedInt(geometry_.chartSize().width) - chartWidth));
  horizontalScrollBar()->setPageStep(std::max(1, chartWidth));
  horizontalScrollBar()->setSingleStep(std::max(1, static_cast<int>(std::ceil(geometry_.dayWidth))));
}

// Cuts the visible rows at block borders and passes each piece with its top in the viewport. With
// a header of 30, rows of 26, 200 rows per block, a scroll value of 5204 and a height of 520, rows
// 199 to 218 are in view: draw gets (199, 200, 0) and then (200, 219, 26).
void GanttView::forEachVisibleBlock(
    double viewHeight, const std::function<void(std::int64_t lo, std::int64_t hi, double top)>& draw) const {
  const double scrollY = verticalScrollBar()->value();
  const double rowHeight = measures_.rowHeight;
  const double top = scrollY - measures_.header;
  const double bottom = top + viewHeight;
  auto first = static_cast<std::int64_t>(std::max(0.0, std::floor(top / rowHeight)));
  auto last = std::min(taskCount(), static_cast<std::int64_t>(std::max(0.0, std::ceil(bottom / rowHeight))));
  const std::int64_t perBlock = measures_.rowsPerCanvas;
  // Dividing and multiplying in integers goes back to the start of the block that holds the first
  // visible row.
  for (std::int64_t block = first / perBlock * perBlock; block < last; block += perBlock) {
    std::int64_t lo = std::max(block, first);
    std::int64_t hi = std::min(block + perBlock, last);
    if (lo < hi) draw(lo, hi, measures_.header + static_cast<double>(lo) * rowHeight - scrollY);
  }
}

void GanttView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const GanttColors colors = GanttColors::fromPalette(palette());
  const double width = viewport()->width();
  const double height = viewport()->height();
  p.fillRect(viewport()->rect(), colors.background);
  if (!plan_) return;
  const GanttPainter painter(plan_->tasks(), geometry_, colors, measures_.rowHeight, measures_.header,
                             GanttFonts::screen());
  const double scrollX = horizontalScrollBar()->value();
  const double scrollY = verticalScrollBar()->value();
  const bool headerInView = scrollY < measures_.header;

  // A clip is fixed in the coordinates valid when it is set, so the transforms below move the
  // drawing but not the clip. It keeps the names out of the chart.
  p.setClipRect(QRectF(0, 0, ganttNameColumnWidth, height));
  if (headerInView) {
    p.setTransform(QTransform::fromTranslate(0, -scrollY));
    painter.drawNameHeader(p);
  }
  forEachVisibleBlock(height, [&](std::int64_t lo, std::int64_t hi, double top) {
    // setTransform replaces the previous transform, so the offsets of successive blocks do not add
    // up.
    p.setTransform(QTransform::fromTranslate(0, top));
    painter.drawNameRows(p, lo, hi, selection_);
  });

  // The divider and the next clip are given in viewport coordinates, so the last block's transform
  // has to go first.
  p.resetTransform();
  p.setClipping(false);
  p.fillRect(QRectF(ganttNameColumnWidth, 0, ganttDividerWidth, height), ganttDividerColor(colors));

  // The visible part of the chart in its own coordinates, counted from the first day: the painter
  // uses it to skip days and bars out of view.
  const double left = scrollX;
  const double right = scrollX + width - chartLeft();
  p.setClipRect(QRectF(chartLeft(), 0, width - chartLeft(), height));
  if (headerInView) {
    p.setTransform(QTransform::fromTranslate(chartLeft() - scrollX, -scrollY));
    painter.drawScale(p, left, right);
  }
  forEachVisibleBlock(height, [&](std::int64_t lo, std::int64_t hi, double top) {
    p.setTransform(QTransform::fromTranslate(chartLeft() - scrollX, top));
    painter.drawRows(p, lo, hi, selection_, left, right);
  });
}

void GanttView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  // A click beside the tasks keeps the selection as it is, yet the event still counts as handled.
  if (auto task = taskAt(event->position().toPoint())) selectTask(*task);
  event->accept();
}

void GanttView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void GanttView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // Colours and fonts are fetched anew in every paintEvent, so a repaint is enough.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) viewport()->update();
}

// A sideways scroll moves the chart but not the names, so the viewport is repainted whole instead
// of shifting its pixels.
void GanttView::scrollContentsBy(int, int) { viewport()->update(); }

// Asks for room for at most 12 rows and 640 units of chart, so a long plan does not demand a huge
// window; a smaller one asks for just its own size.
QSize GanttView::viewportSizeHint() const {
  double rows = static_cast<double>(std::min<std::int64_t>(taskCount(), 12));
  return {static_cast<int>(chartLeft() + std::min(geometry_.chartSize().width, 640.0)),
          static_cast<int>(measures_.header + rows * measures_.rowHeight)};
}

}  // namespace vx::views
