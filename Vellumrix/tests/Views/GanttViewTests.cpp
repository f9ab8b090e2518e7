// The Gantt chart's pixels, drawn by its painter into an image, and the chart widget used with
// the mouse offscreen.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "Vellumrix/Views/GanttPainter.h"
#include "Vellumrix/Views/GanttView.h"
#include "support/GanttFixtures.h"
#include "support/ViewTesting.h"

namespace vx::views {
namespace {

using testing::near;
using testing::planOf;
using testing::planTask;
using testing::planTime;

// Both heights go to the painter in draw, and the painter tests count y from them: row r starts at
// header + r * rowHeight, so row 1 starts at 30 + 26 = 56.
constexpr double rowHeight = 26;
constexpr double header = 30;
// The x at which the chart begins, in the drawn pictures and in the widget's viewport alike. A
// chart coordinate needs this added before it is a pixel of either.
constexpr double chartLeft = ganttNameColumnWidth + ganttDividerWidth;

// Colours that tell the layers apart.
GanttColors testColors() { return {Qt::white, Qt::black, QColor(0, 0, 0, 140), QColor(0, 0, 255), QColor(0, 160, 0)}; }

// The name column and the chart side by side, as the plan view lays them out, unscrolled.
struct Picture {
  QImage image;
  // The same geometry the painter was given, so the sampling below follows the columns that were
  // really drawn.
  vx::GanttView::ChartGeometry geometry;

  QColor name(double x, double y) const { return image.pixelColor(int(x), int(y)); }
  // chartLeft is added before the cut to a whole pixel, so a fractional chart x is rounded down
  // only once, in picture coordinates.
  QColor chart(double x, double y) const { return image.pixelColor(int(chartLeft + x), int(y)); }
  // The middle of a day column at the height of a row.
  QColor day(std::int64_t offset, std::int64_t row, double dy = 13) const {
    // The offset counts columns from the chart's left edge, not from the plan's start. With
    // columns 26 wide, offset 6 in row 0 samples chart x 6.5 * 26 = 169 and y 30 + 13 = 43.
    return chart((double(offset) + 0.5) * geometry.dayWidth, header + double(row) * rowHeight + dy);
  }
};

// Paints the four parts one after the other with a single QPainter, moving its origin between them
// as the widget's layout would place them. The selection goes to the name rows and to the chart
// rows, since each paints its own part of the band.
Picture draw(const ProjectPlan& plan, std::optional<std::int64_t> selection = std::nullopt) {
  Picture picture{{}, vx::GanttView::chartGeometry(plan, 26, false)};
  GanttPainter painter(plan.tasks(), picture.geometry, testColors(), rowHeight, header, GanttFonts::print());
  double width = chartLeft + picture.geometry.chartSize().width;
  double height = header + double(plan.rowCount()) * rowHeight;
  // The width is rounded up so that a chart with a fractional width keeps its last partial pixel
  // column.
  picture.image = QImage(int(std::ceil(width)), int(height), QImage::Format_RGB32);
  picture.image.fill(Qt::white);
  QPainter p(&picture.image);
  painter.drawNameHeader(p);
  // Translations add up, so the order of these calls matters: down by 30 for the name rows, then
  // right and back up for the scale, then down again for the chart rows. Dropping one shifts
  // everything drawn after it.
  p.translate(0, header);
  painter.drawNameRows(p, 0, plan.rowCount(), selection);
  p.translate(chartLeft, -header);
  painter.drawScale(p, 0, width);
  p.translate(0, header);
  painter.drawRows(p, 0, plan.rowCount(), selection, 0, width);
  return picture;
}

// Works out the opaque colour that a translucent layer leaves on what lies below it, channel by
// channel. Black at 0.05 on white gives 255 * 0.95 = 242.25, so 242 in each channel.
QColor over(const QColor& top, double opacity, const QColor& below = Qt::white) {
  auto mix = [&](int a, int b) { return int(std::lround(a * opacity + b * (1 - opacity))); };
  return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()), mix(top.blue(), below.blue()));
}

const QColor white(Qt::white);
const QColor weekend = over(Qt::black, 0.05);
// On white this comes to (209, 209, 255): red and green fall to 255 * 0.82, blue stays full.
const QColor band = over(QColor(0, 0, 255), 0.18);
// Comes to 247 in each channel, only 8 levels from white and 5 from the weekend shade, so a loose
// colour comparison could not tell them apart.
const QColor stripe = over(Qt::black, 0.03);
const QColor teal(0, 160, 0);
// Comes to (140, 212, 140). It is computed from teal, which has to stay above it because the
// globals of a file are initialised from top to bottom.
const QColor paleTeal = over(teal, 0.45);

TEST(GanttPainter, WeekendShadeFillsTheRowsNotTheScale) {
  // Dateless: day numbers −1 to 14 at offsets 0 to 15; 5 and 6 are a Saturday and a Sunday.
  auto picture = draw(*planOf({planTask("a", std::nullopt, std::nullopt), planTask("b", std::nullopt, std::nullopt)}));
  // An offset is the day number plus one, so days 5 and 6 are offsets 6 and 7, and the next
  // weekend is 13 and 14.
  for (std::int64_t offset : {6, 7, 13, 14}) {
    EXPECT_TRUE(near(picture.day(offset, 0), weekend)) << offset;
    // 25 is the last pixel line of a row 26 high, so the shade is shown to reach the bottom edge
    // of the last row.
    EXPECT_TRUE(near(picture.day(offset, 1, 25), weekend)) << offset;
    EXPECT_TRUE(near(picture.chart((double(offset) + 0.5) * 26, 24), white)) << offset;  // the scale
  }
  // 5 and 8 are the columns on either side of the first weekend, 0 and 15 the first and last of
  // the chart. A shade one column off would show here.
  for (std::int64_t offset : {0, 2, 5, 8, 15}) EXPECT_TRUE(near(picture.day(offset, 1), white)) << offset;
}

TEST(GanttPainter, SelectionBandAcrossBothColumnsAndStripesInNamesOnly) {
  auto picture = draw(*planOf({planTask("a", std::nullopt, std::nullopt), planTask("b", std::nullopt, std::nullopt),
                               planTask("c", std::nullopt, std::nullopt), planTask("d", std::nullopt, std::nullopt)}),
                      2);
  // Close to the column's right edge, away from the short names, so that the sample hits the row's
  // background and not a letter.
  const double nameX = ganttNameColumnWidth - 4;
  auto nameY = [](int row) { return header + row * rowHeight + 2; };
  EXPECT_TRUE(near(picture.name(nameX, nameY(0)), white));
  EXPECT_TRUE(near(picture.name(nameX, nameY(1)), stripe, 1));
  // Row 2 would have no stripe anyway, so the band is expected over plain white.
  EXPECT_TRUE(near(picture.name(nameX, nameY(2)), band));
  EXPECT_TRUE(near(picture.name(nameX, nameY(3)), stripe, 1));
  EXPECT_TRUE(near(picture.day(2, 1), white));  // the chart is not striped
  EXPECT_TRUE(near(picture.day(2, 3), white));
  EXPECT_TRUE(near(picture.day(2, 2), band));
  // Offset 6 is a weekend column, and the selection is translucent: the expected colour is the
  // band laid over the weekend shade, about (198, 198, 244), and not the band over white.
  EXPECT_TRUE(near(picture.day(6, 2), over(QColor(0, 0, 255), 0.18, weekend)));
}

TEST(GanttPainter, ProgressSplitsTheBarAtItsPercentage) {
  // Monday 08:00 to Friday 17:00 of the plan's first week; the chart begins on the Sunday.
  auto bar = [](std::int64_t percent) {
    return planTask("t", planTime(2024, 3, 4, 480), planTime(2024, 3, 8, 1020),
                    [percent](PlanTask& t) { t.percentComplete = percent; });
  };
  auto picture = draw(*planOf({bar(40), bar(0), bar(100)}, planTime(2024, 3, 4), planTime(2024, 3, 8)));
  // Monday is the second column, and 08:00 is 480 of 1440 minutes, a third of a day: 26 + 8.67 =
  // 34.67.
  double x0 = 26 + 26.0 / 3;
  // Friday is the column at 5 * 26 = 130, and 17:00 adds 1020 / 1440 * 26 = 18.42, which makes
  // 148.42.
  double x1 = 5 * 26 + 1020.0 / 1440 * 26;
  // 40% of a bar 113.75 wide is 45.5, so the colour changes at x 80.17. The samples stand 4 to
  // either side, clear of the blended edge pixel.
  double split = x0 + 0.4 * (x1 - x0);
  auto at = [&](double x, int row) { return picture.chart(x, header + row * rowHeight + 13); };
  EXPECT_TRUE(near(at(split - 4, 0), teal));
  EXPECT_TRUE(near(at(split + 4, 0), paleTeal));
  // At 0% the bar is pale at both ends and at 100% full at both ends: neither extreme leaves a
  // sliver of the other colour.
  EXPECT_TRUE(near(at(x0 + 5, 1), paleTeal));
  EXPECT_TRUE(near(at(x1 - 5, 1), paleTeal));
  EXPECT_TRUE(near(at(x0 + 5, 2), teal));
  EXPECT_TRUE(near(at(x1 - 5, 2), teal));
  // x 152.4 is past the finish but still in Friday's column, which ends at 156. Further right the
  // weekend shade would make the pixel other than white.
  EXPECT_TRUE(near(at(x1 + 4, 2), white));
  EXPECT_TRUE(near(picture.chart(x0 + 20, header + 5), white));  // 6 points of air above the bar
}

TEST(GanttPainter, SummaryBracketAndDiamonds) {
  auto summary = planTask("s", planTime(2024, 3, 4), planTime(2024, 3, 8), [](PlanTask& t) {
    // The summary has progress set on purpose: the ink expected below is the same whatever the
    // percentage.
    t.isSummary = true;
    t.percentComplete = 50;
  });
  auto milestone = planTask("m", planTime(2024, 3, 5), planTime(2024, 3, 8), [](PlanTask& t) { t.isMilestone = true; });
  // Not flagged as a milestone: a duration of zero alone is enough for a diamond, even though the
  // start and finish differ.
  auto zero = planTask("z", planTime(2024, 3, 5), planTime(2024, 3, 8), [](PlanTask& t) { t.durationMinutes = 0; });
  auto picture = draw(*planOf({summary, milestone, zero}, planTime(2024, 3, 4), planTime(2024, 3, 8)));
  const QColor ink = over(Qt::black, 0.75);
  // Dates without a time of day fall on the left edge of their column, so the bracket runs from
  // Monday at 26 to Friday at 130 and leaves Friday's own column free.
  const double x0 = 26, x1 = 5 * 26;
  // The bracket: a bar 6 high at y + 8 and two end blocks down to y + 19; no progress.
  EXPECT_TRUE(near(picture.chart(70, header + 10), ink));
  // Below the bar and between the end blocks the row stays empty. The next two checks take the
  // same height inside the blocks.
  EXPECT_TRUE(near(picture.chart(70, header + 17), white));
  EXPECT_TRUE(near(picture.chart(x0 + 2, header + 17), ink));
  EXPECT_TRUE(near(picture.chart(x1 - 2, header + 17), ink));
  // The diamond stands on the start (Tuesday, x 52), nothing towards the finish.
  for (int row : {1, 2}) {
    double c = header + row * rowHeight + 13;
    EXPECT_TRUE(near(picture.chart(52, c), Qt::black)) << row;
    EXPECT_TRUE(near(picture.chart(52 + 4, c), Qt::black)) << row;
    EXPECT_TRUE(near(picture.chart(52, c - 10), white)) << row;
    // x 90 lies on Wednesday, between the start and Friday's finish, where an ordinary bar would
    // be painted.
    EXPECT_TRUE(near(picture.chart(90, c), white)) << row;
  }
}

// A chart's rows, without the name column.
QImage chartRows(const Picture& picture) {
  // Leaves out the scale as well as the names, so that comparing two of these images compares only
  // what the rows show.
  return picture.image.copy(int(chartLeft), int(header), picture.image.width() - int(chartLeft),
                            picture.image.height() - int(header));
}

TEST(GanttPainter, UndatedAndFarOffTasksDrawOnlyTheBand) {
  auto plan = [](std::optional<PlanTime> start, std::optional<PlanTime> finish) {
    // The plan's own start and finish are fixed, so each variant gets a chart of the same size and
    // whole images can be compared.
    return planOf({planTask("t", start, finish)}, planTime(2024, 3, 4), planTime(2024, 3, 20));
  };
  // The reference picture: weekend shades and the selection band, with no bar.
  auto undated = chartRows(draw(*plan(std::nullopt, std::nullopt), 0));
  EXPECT_EQ(chartRows(draw(*plan(planTime(2024, 3, 5), std::nullopt), 0)), undated);
  EXPECT_EQ(chartRows(draw(*plan(std::nullopt, planTime(2024, 3, 5)), 0)), undated);
  EXPECT_EQ(chartRows(draw(*plan(planTime(9999, 1, 4), planTime(9999, 12, 31)), 0)), undated);
  EXPECT_EQ(chartRows(draw(*plan(planTime(1, 1, 1), planTime(1, 2, 1)), 0)), undated);
  // The counterpart to the equalities above: a task inside the plan's dates does change the rows,
  // so equal images are not merely the result of nothing ever being drawn.
  EXPECT_NE(chartRows(draw(*plan(planTime(2024, 3, 5), planTime(2024, 3, 6)), 0)), undated);
}

class GanttViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(900, 400);
    view.show();
  }

  // The middle of a task's row: in the name column, or a day into the chart.
  QPoint nameOf(std::int64_t task) const { return {100, int(view.rowRect(task).center().y())}; }
  // 30 into the chart is past the first column of 26. The click counts for the row whether or not
  // the task's bar is under that point.
  QPoint barOf(std::int64_t task) const { return {int(chartLeft) + 30, int(view.rowRect(task).center().y())}; }

  // Clicks go to the viewport, because a scroll area gets its mouse events there, and rowRect is
  // used here in the same coordinates.
  void click(QPoint point) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point); }

  GanttView view;
};

TEST_F(GanttViewTest, ClicksOnANameOrARowSelectIt) {
  view.resize(900, 600);
  view.setPlan(testing::officeMovePlan());
  // The row after the last one must be in view, or the later click below the last row would miss
  // the widget and prove nothing.
  ASSERT_LT(view.rowRect(view.taskCount()).bottom(), view.viewport()->height());
  // Created after setPlan, so it counts only what the clicks cause.
  QSignalSpy picked(&view, &GanttView::taskSelected);
  click(nameOf(3));
  EXPECT_EQ(view.selection(), 3);
  click(barOf(5));
  EXPECT_EQ(view.selection(), 5);
  click(nameOf(5));                                                       // the same task again
  click({int(chartLeft) + 30, 10});                                       // the scale
  click({100, 10});                                                       // the "Task" header
  click({int(ganttNameColumnWidth), int(view.rowRect(1).center().y())});  // the divider
  click({100, int(view.rowRect(view.taskCount()).center().y())});         // below the last row
  EXPECT_EQ(view.selection(), 5);
  // Of the seven clicks only the first two chose a new task. The repeated one and those on the
  // scale, header, divider and empty space emit nothing and leave the selection as it was.
  ASSERT_EQ(picked.size(), 2);
  EXPECT_EQ(picked[0][0].toLongLong(), 3);
  EXPECT_EQ(picked[1][0].toLongLong(), 5);
  testing::saveGrab(view, "gantt-chart");

  view.setSelection(std::nullopt);  // the task table may clear it; no signal goes back
  EXPECT_EQ(view.selection(), std::nullopt);
  EXPECT_EQ(picked.size(), 2);
}

TEST_F(GanttViewTest, ARowRightOfAShortChartIsNoRow) {
  view.setPlan(planOf({planTask("t", planTime(2024, 3, 4), planTime(2024, 3, 5))}));  // 7 days, 182 points
  ASSERT_DOUBLE_EQ(view.geometry().chartSize().width, 182);
  // The chart is 7 * 26 = 182 wide: 190 is beside it although the row's height matches, and 180
  // below is still on it.
  click({int(chartLeft) + 190, int(view.rowRect(0).center().y())});
  EXPECT_EQ(view.selection(), std::nullopt);
  click({int(chartLeft) + 180, int(view.rowRect(0).center().y())});
  EXPECT_EQ(view.selection(), 0);
}

TEST_F(GanttViewTest, OnlyTheChartScrollsSideways) {
  view.setPlan(testing::numberedPlan(40, planTime(2024, 3, 4)));
  view.setSelection(1);
  // Without a scroll range setValue would stay at 0 and the two grabs would be equal for the wrong
  // reason.
  ASSERT_GT(view.horizontalScrollBar()->maximum(), 0);
  QImage before = view.viewport()->grab().toImage();
  view.horizontalScrollBar()->setValue(400);
  QImage after = view.viewport()->grab().toImage();
  QRect names(0, 0, int(ganttNameColumnWidth), before.height());
  QRect chart(int(chartLeft), 0, before.width() - int(chartLeft), before.height());
  EXPECT_EQ(before.copy(names), after.copy(names));
  EXPECT_NE(before.copy(chart), after.copy(chart));
  // The band of the selected task spans what is in view on both sides.
  auto y = int(view.rowRect(1).center().y());
  // x 10 is in the names and the other point in the chart. Equal colours also show that the band
  // replaces the stripe an odd row has in the name column, since the chart has no stripes.
  EXPECT_EQ(after.pixelColor(10, y), after.pixelColor(before.width() - 40, y));
}

TEST_F(GanttViewTest, TheScalesLastLabelIsWholeOrLeftOut) {
  // It ends on a Sunday: the chart's last column, Monday 03-18, has no room for its label.
  view.setPlan(planOf({planTask("t", planTime(2024, 1, 8), planTime(2024, 1, 12))}, planTime(2024, 1, 1),
                      planTime(2024, 3, 17)));
  ASSERT_DOUBLE_EQ(view.geometry().dayWidth, 26);
  view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
  const QImage shown = view.viewport()->grab().toImage();
  const QColor background = view.palette().color(QPalette::Base);
  // Counts the pixels in the top 18 lines of the scale that differ from the background, between
  // left (included) and right (excluded).
  auto inked = [&](int left, int right) {
    int count = 0;
    for (int x = left; x < right; ++x) {
      for (int y = 0; y < 18; ++y) count += shown.pixelColor(x, y) != background;
    }
    return count;
  };
  const int end = shown.width();
  EXPECT_EQ(inked(end - 25, end), 0) << "a cut label in the last column";
  // Guards the check above: a scale that drew no labels at all would pass that one too.
  EXPECT_GT(inked(end - 7 * 26 + 1, end - 6 * 26), 0) << "the Monday before it, 03-11, is labelled";
}

TEST_F(GanttViewTest, ALongPlanMakesNoWidgetPerTaskAndReachesItsEnd) {
  // findChildren searches at every depth, so a widget made per row would show in the count
  // wherever it was put.
  int widgetsBefore = int(view.findChildren<QWidget*>().size());
  view.setPlan(testing::numberedPlan(200'000, planTime(2020, 1, 6)));
  EXPECT_EQ(int(view.findChildren<QWidget*>().size()), widgetsBefore);
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
  // nameOf asks for the row's rectangle after the scroll, so the point follows the rows to where
  // they are now.
  click(nameOf(199'999));
  EXPECT_EQ(view.selection(), 199'999);
  click(barOf(199'998));
  EXPECT_EQ(view.selection(), 199'998);
  view.scrollToTask(0);
  // Row 0 starts below the scale, at 30 in the scrolled content, so bringing it into view from the
  // far end stops there and not at 0.
  EXPECT_EQ(view.verticalScrollBar()->value(), int(header));
}

TEST_F(GanttViewTest, RowsAreAccessibleButtons) {
  view.setPlan(testing::officeMovePlan());
  QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->text(QAccessible::Name), "Gantt chart");
  // One child per task. The index of a child is the index of its task, which the press and the
  // selection below rely on.
  ASSERT_EQ(chart->childCount(), 14);
  QAccessibleInterface* row = chart->child(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->role(), QAccessible::Button);
  EXPECT_EQ(row->text(QAccessible::Name), "Survey the new floor");
  EXPECT_EQ(row->text(QAccessible::Value), "2024-03-04 – 2024-03-06, 100%");
  EXPECT_EQ(chart->child(10)->text(QAccessible::Name), "(no name)");
  // A task without dates leaves the part before the comma empty and still states its percentage.
  EXPECT_EQ(chart->child(12)->text(QAccessible::Value), ", 0%");
  EXPECT_EQ(chart->indexOfChild(row), 1);
  EXPECT_FALSE(row->state().selected);

  QSignalSpy picked(&view, &GanttView::taskSelected);
  // A press through the accessibility interface takes effect like a click: it selects the row and
  // emits taskSelected once.
  row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(view.selection(), 1);
  // The interface fetched before the press reports the new state, so it reads the view when asked
  // and holds no snapshot.
  EXPECT_TRUE(row->state().selected);
  EXPECT_EQ(picked.size(), 1);
  // childAt takes screen coordinates, so the viewport point has to be mapped first.
  QPoint middle = view.viewport()->mapToGlobal(nameOf(4));
  // Compares pointers: asking for the same row twice must give the same interface object.
  EXPECT_EQ(chart->childAt(middle.x(), middle.y()), chart->child(4));
}

}  // namespace
}  // namespace vx::views
