// The plan view used as a user would, offscreen in en_US: header, cards, banners, the picker,
// and one selection shared by the chart, the task table and the inspector.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QTest>

#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/DataGrid.h"
#include "Vellumrix/Views/DataGridAccessible.h"
#include "Vellumrix/Views/GanttView.h"
#include "Vellumrix/Views/Parts.h"
#include "Vellumrix/Views/PlanFileView.h"
#include "Vellumrix/Views/RecordInspector.h"
#include "Vellumrix/Views/SearchField.h"
#include "support/GanttFixtures.h"
#include "support/ViewTesting.h"

namespace vx::views {
namespace {

using Tab = PlanDocument::Tab;
using testing::planOf;
using testing::planTask;
using testing::planTime;

// Each test starts with no view at all. The body calls show() to build one, and then drives it
// with real clicks and keys and reads the result from both the widgets and the document behind
// them.
class PlanFileViewTest : public ::testing::Test {
 protected:
  // The view of a plan document of its own, shown at the main window's detail size.
  PlanFileView& show(const ProjectPlan& plan) {
    // Every call makes a new document and a new view, and assigning the view deletes the one
    // before it. A reference returned by an earlier show() therefore dangles after the next call,
    // so finish all checks on the first view before showing a second.
    doc = std::make_shared<PlanDocument>(harness.executor, plan);
    view = std::make_unique<PlanFileView>(nullptr, doc, *harness.model);
    testing::showAt(*view, 1000, 640);
    return *view;
  }

  // The position is in the widget's own coordinates. For the chart and the table that widget is
  // the viewport, not the scroll area around it.
  void click(QWidget* widget, QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, {}, at); }
  // The header's rows answer a field shown or hidden on the turns after the click.
  void click(QAbstractButton* button) {
    // Event turns are run here so that callers can read geometry straight after a click. Without
    // them the checks would see the header as it was laid out for the previous tab.
    QTest::mouseClick(button, Qt::LeftButton);
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
  }
  // The task is a zero-based index into the plan, so 6 is the seventh task. It needs a view from
  // show(), since it goes through the view member.
  void clickChartRow(std::int64_t task) {
    GanttView& chart = *view->chart();
    // An x of 400 lands to the right of the task names, while the selection test uses 100 to hit a
    // name. Both must select the task.
    click(chart.viewport(), {400, int(chart.rowRect(task).center().y())});
  }

  // Members are destroyed in reverse order, so the view goes first, then the document, and the
  // harness with its executor and model last. Keep this order, as the view is built on the other
  // two.
  testing::AppHarness harness;
  std::shared_ptr<PlanDocument> doc;
  std::unique_ptr<PlanFileView> view;
};

// The chips are reached by climbing two parents from the picker, so another layer of nesting
// around the picker in the header would make this search the wrong widget. The search covers all
// descendants, not just direct children.
QStringList chipTexts(PlanFileView& view) {
  QStringList texts;
  // The title row holds the chips and the name before the picker and the search field.
  for (Chip* chip : view.picker()->parentWidget()->parentWidget()->findChildren<Chip*>()) {
    texts << chip->text();
  }
  return texts;
}

// The picker is the last item of the header row.
bool pickerAtTheEnd(PlanFileView& view) {
  // QRect::right() is the last pixel inside the rectangle, hence the minus one: a picker 220 wide
  // at x 300 in a row 520 wide has its right edge at 519.
  return view.picker()->geometry().right() == view.picker()->parentWidget()->width() - 1;
}

TEST_F(PlanFileViewTest, HeaderShowsChipsNameAndPickerAndSearchesOnTheTaskTableOnly) {
  PlanFileView& v = show(*testing::officeMovePlan());
  EXPECT_EQ(chipTexts(v), (QStringList{"Project XML", "Read-only"}));
  ASSERT_NE(v.nameLabel(), nullptr);
  EXPECT_EQ(v.nameLabel()->text(), "Office move");
  EXPECT_EQ(v.picker()->accessibleName(), "View");
  EXPECT_EQ(v.picker()->width(), 220);
  EXPECT_EQ(v.tabButton(Tab::gantt)->text(), "Gantt Chart");
  EXPECT_EQ(v.tabButton(Tab::tasks)->text(), "Task Table");
  EXPECT_TRUE(v.tabButton(Tab::gantt)->isChecked());
  EXPECT_FALSE(v.searchField()->isVisible());
  EXPECT_EQ(v.content()->currentWidget(), v.chart());
  EXPECT_TRUE(pickerAtTheEnd(v));
  // Taken before the tab changes, and in the view's coordinates, so that it can be compared with
  // the position after the search field has appeared.
  const QPoint pickerOverTheChart = v.picker()->mapTo(&v, QPoint(0, 0));

  click(v.tabButton(Tab::tasks));
  EXPECT_EQ(doc->tab(), Tab::tasks);
  EXPECT_EQ(v.content()->currentWidget(), v.grid());
  ASSERT_TRUE(v.searchField()->isVisible());
  EXPECT_EQ(v.searchField()->placeholderText(), "Search tasks");
  // Where the row has no room for both beside the chips, the field stands below the picker, and
  // the button just clicked stays under the pointer.
  EXPECT_EQ(v.picker()->mapTo(&v, QPoint(0, 0)), pickerOverTheChart);
  EXPECT_GT(v.searchField()->geometry().top(), v.picker()->geometry().bottom());
  EXPECT_EQ(v.searchField()->geometry().right(), v.picker()->geometry().right());
  EXPECT_EQ(v.searchField()->width(), 200);
  QTest::keyClicks(v.searchField(), "Pack");
  // The text reaches the document without settling first; only the filtered rows further down need
  // harness.settle().
  EXPECT_EQ(doc->grid()->search(), "Pack");

  click(v.tabButton(Tab::gantt));
  EXPECT_EQ(doc->tab(), Tab::gantt);
  EXPECT_FALSE(v.searchField()->isVisible());
  // Leaving the tab hides the field but does not clear the search, which lives in the document and
  // fills the field again on return.
  EXPECT_EQ(doc->grid()->search(), "Pack");
  EXPECT_EQ(v.chart()->taskCount(), 14) << "the chart shows every task, whatever the search";
  click(v.tabButton(Tab::tasks));
  EXPECT_EQ(v.searchField()->text(), "Pack");
  harness.settle();
  // Two rows for "Pack" show that the search ignores case and matches inside a word, since
  // "Unpack" counts too.
  EXPECT_EQ(v.grid()->tableView()->model()->rowCount(), 2);  // "Pack the archive" and "Unpack"
  testing::saveGrab(v, "plan-view-tasks");

  // Where the whole row fits on one line, the field stands to the right of the picker.
  testing::showAt(v, 1400, 640);
  EXPECT_GT(v.searchField()->geometry().left(), v.picker()->geometry().right());
  EXPECT_EQ(v.searchField()->geometry().top(), v.picker()->geometry().top());
  EXPECT_FALSE(pickerAtTheEnd(v));
  EXPECT_EQ(v.searchField()->width(), 200);
  // In a narrow window neither covers the other.
  testing::showAt(v, 800, 640);
  EXPECT_FALSE(v.searchField()->geometry().intersects(v.picker()->geometry()));
  EXPECT_EQ(v.picker()->width(), 220);
}

TEST_F(PlanFileViewTest, APlanWithoutANameShowsNoNameLabel) {
  auto plan = testing::officeMovePlan();
  // The name must be cleared before show(), because the header is built from the plan given there.
  plan->name.clear();
  PlanFileView& v = show(*plan);
  // An unnamed plan gives a null label, not an empty one, so callers of nameLabel() have to check
  // it.
  EXPECT_EQ(v.nameLabel(), nullptr);
  EXPECT_TRUE(pickerAtTheEnd(v));
}

TEST_F(PlanFileViewTest, InANarrowWindowThePickerAndSearchMoveBelowAndTheCardsWrap) {
  PlanFileView& v = show(*testing::officeMovePlan());
  click(v.tabButton(Tab::tasks));
  // Maps the widget's whole rectangle into the view, so a widget that is only partly cut off at an
  // edge fails as well.
  const auto insideView = [&](QWidget* w) {
    const QRect area(w->mapTo(&v, QPoint(0, 0)), w->size());
    return v.rect().contains(area);
  };
  v.resize(430, 640);
  // Resizing changes the layout over several event turns, as rows wrap and heights follow, so
  // positions are read only after these.
  for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
  EXPECT_TRUE(insideView(v.picker()));
  EXPECT_TRUE(insideView(v.searchField()));
  EXPECT_GT(v.picker()->mapTo(&v, QPoint(0, 0)).y(), v.nameLabel()->mapTo(&v, QPoint(0, 0)).y())
      << "the controls take a line of their own";
  EXPECT_FALSE(v.nameLabel()->isElided());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(insideView(v.card(i))) << v.card(i)->title().toStdString();

  // The same view is widened again, which proves that the narrow layout is undone and not merely
  // that a wide view starts out right.
  v.resize(1400, 640);
  for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
  EXPECT_EQ(v.picker()->mapTo(&v, QPoint(0, 0)).y(), v.searchField()->mapTo(&v, QPoint(0, 0)).y());
  // The picker and the name may differ in height, so their centres are compared, not their tops.
  // Halving an odd height drops half a pixel, which is why the check allows a difference of 1.
  const auto middle = [&](QWidget* w) { return w->mapTo(&v, QPoint(0, 0)).y() + w->height() / 2; };
  EXPECT_NEAR(middle(v.picker()), middle(v.nameLabel()), 1) << "wide again, one line with the name";
}

// The statistics come from a static function of the plan alone, so this needs neither the fixture
// nor a widget.
TEST(PlanStatistics, CardsOfTheWholePlan) {
  // Tasks from this helper share one duration and one pair of dates, so within a case the expected
  // percentage is the same however tasks are weighted against each other.
  auto done = [](std::int64_t percent, bool milestone = false) {
    return planTask("t", planTime(2024, 3, 4, 480), planTime(2024, 3, 8, 1020), [=](PlanTask& t) {
      t.percentComplete = percent;
      t.durationMinutes = 2400;
      t.isMilestone = milestone;
    });
  };
  // Enough tasks to need a thousands separator, with two of them made milestones: the cards must
  // read "1,234" and "2".
  std::vector<PlanTask> many(1234, planTask("t", std::nullopt, std::nullopt));
  many[7].isMilestone = many[9].isMilestone = true;
  // The expected cards are filled by position. Most fields are strings, so swapping two of them in
  // Statistics would still compile and silently change what this table means.
  struct Case {
    const char* what;
    std::shared_ptr<ProjectPlan> plan;
    PlanFileView::Statistics cards;
  };
  // The edges are an empty plan, which counts as 0% and not as whole, and 99%, which is not whole
  // either. A milestone is also counted as a task: the "done" case has 2 tasks and 1 milestone.
  const Case cases[] = {
      {"empty", planOf({}), {"0", "—", "—", "0%", false, "0"}},
      {"no dates", planOf({planTask("t", std::nullopt, std::nullopt)}), {"1", "—", "—", "0%", false, "0"}},
      {"done", planOf({done(100), done(100, true)}), {"2", "2024-03-04", "2024-03-08", "100%", true, "1"}},
      {"nearly", planOf({done(99)}), {"1", "2024-03-04", "2024-03-08", "99%", false, "0"}},
      {"grouped", planOf(many), {"1,234", "—", "—", "0%", false, "2"}},
  };
  for (const Case& c : cases) {
    PlanFileView::Statistics s = PlanFileView::statistics(*c.plan);
    EXPECT_EQ(s.tasks, c.cards.tasks) << c.what;
    EXPECT_EQ(s.start, c.cards.start) << c.what;
    EXPECT_EQ(s.finish, c.cards.finish) << c.what;
    EXPECT_EQ(s.complete, c.cards.complete) << c.what;
    EXPECT_EQ(s.completeIsWhole, c.cards.completeIsWhole) << c.what;
    EXPECT_EQ(s.milestones, c.cards.milestones) << c.what;
  }
}

TEST_F(PlanFileViewTest, CardsInOrderWithTheCompleteCardGreenAtOneHundred) {
  auto task = [](std::int64_t percent) {
    return planTask("t", planTime(2024, 3, 4), planTime(2024, 3, 5), [=](PlanTask& t) {
      t.percentComplete = percent;
      t.durationMinutes = 480;
    });
  };
  PlanFileView& whole = show(*planOf({task(100)}));
  QStringList titles;
  // Cards are addressed by index, so this order is what makes card(3) the Complete card in the
  // checks below.
  for (int i = 0; i < 5; ++i) titles << whole.card(i)->title();
  EXPECT_EQ(titles, (QStringList{"Tasks", "Start", "Finish", "Complete", "Milestones"}));
  EXPECT_EQ(whole.card(3)->value(), "100%");
  EXPECT_EQ(whole.card(3)->tint(), Tint::green);
  // This call deletes the view behind "whole", which must not be used from here on.
  PlanFileView& nearly = show(*planOf({task(99)}));
  EXPECT_EQ(nearly.card(3)->value(), "99%");
  EXPECT_EQ(nearly.card(3)->tint(), Tint::accent);
}

TEST_F(PlanFileViewTest, BannersForACutShortFileAndUnreadableTasksInThatOrder) {
  auto plan = testing::officeMovePlan();  // cut short at line 412
  plan->unreadableTasks = 3;
  PlanFileView& both = show(*plan);
  // An assertion, since the lines below index the banners and would read past the end if one were
  // missing.
  ASSERT_EQ(both.banners().size(), 2u);
  EXPECT_EQ(both.banners()[0]->text().toStdString(), cutShortMessage(412));
  EXPECT_EQ(both.banners()[1]->text().toStdString(), unreadableTasksMessage(3));
  EXPECT_EQ(both.banners()[0]->tint(), Tint::orange);
  testing::saveGrab(both, "plan-view-chart");

  // Narrow, the banners wrap onto more lines and the header grows to show them whole.
  testing::showAt(both, 750, 640);
  // A banner lower than heightForWidth() at its present width would cut off its last line of text.
  for (Banner* banner : both.banners()) EXPECT_GE(banner->height(), banner->heightForWidth(banner->width()));

  // Each banner has its own cause in the plan, so both are removed before expecting none.
  plan->cutShortAtLine.reset();
  plan->unreadableTasks = 0;
  EXPECT_TRUE(show(*plan).banners().empty());
}

TEST_F(PlanFileViewTest, OneSelectionForTheChartTheTaskTableAndTheInspector) {
  PlanFileView& v = show(*testing::officeMovePlan());
  // Sorting makes the table's row numbers differ from the task numbers, so a selection passed on
  // as a plain row would pick the wrong task.
  doc->grid()->setSort(GridSort{2, false});  // the task table sorted by name, descending
  harness.settle();
  clickChartRow(6);  // "Pack the archive"
  EXPECT_EQ(doc->grid()->selection(), 6);
  click(v.chart()->viewport(), {100, int(v.chart()->rowRect(7).center().y())});  // a name
  EXPECT_EQ(doc->grid()->selection(), 7);
  harness.settle();
  // The inspector counts from one: task 7 is "Record 8".
  EXPECT_EQ(v.inspector()->title(), "Record 8");

  // The same task is selected in the sorted table.
  click(v.tabButton(Tab::tasks));
  GridView& table = *v.grid()->tableView();
  std::optional<std::int64_t> row = table.selectedRow();
  ASSERT_TRUE(row.has_value());
  // The name is column 2 to the sort but column 3 in the table's model, so the two numberings are
  // one apart.
  EXPECT_EQ(table.model()->index(*row, 3).data().toString(), "Label every box");

  // A click in the table highlights the task in the chart.
  const int other = *row == 0 ? 1 : 0;
  click(table.viewport(), table.visualRect(table.model()->index(other, 1)).center());
  ASSERT_TRUE(doc->grid()->selection().has_value());
  EXPECT_NE(doc->grid()->selection(), 7);
  EXPECT_EQ(v.chart()->selection(), doc->grid()->selection());

  // A search that hides the task: the table shows no row selected, chart and inspector keep it.
  std::int64_t selected = *doc->grid()->selection();
  QTest::keyClicks(v.searchField(), "zzz");
  harness.settle();
  EXPECT_EQ(table.model()->rowCount(), 0);
  EXPECT_EQ(doc->grid()->selection(), selected);
  EXPECT_EQ(v.chart()->selection(), selected);
  EXPECT_EQ(v.inspector()->title(), QString("Record %1").arg(selected + 1));
}

// The focus events a reader heard: the cell's row and column.
std::vector<std::string> focusHeard;

void hearFocus(QAccessibleEvent* event) {
  // Null for anything that is not a table cell, such as the table itself, and those events are
  // skipped. A focus on row 4, column 1 is recorded as "4:1".
  QAccessibleTableCellInterface* cell = event->accessibleInterface()->tableCellInterface();
  if (event->type() == QAccessible::Focus && cell)
    focusHeard.push_back(std::to_string(cell->rowIndex()) + ":" + std::to_string(cell->columnIndex()));
}

TEST_F(PlanFileViewTest, AReaderKnowsTheTaskTableByItsNameAndTabEndsOnTheCurrentTask) {
  PlanFileView& v = show(*testing::officeMovePlan());
  click(v.tabButton(Tab::tasks));
  GridView& table = *v.grid()->tableView();
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&table);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Table);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Tasks");

  // Qt gives keyboard focus only within the active window, so without this the field would not
  // have it and Tab would have nothing to move.
  QApplication::setActiveWindow(&v);
  // The table is unsorted and unfiltered here, so task 4 is also row 4, which gives the "4:1"
  // expected below.
  doc->grid()->setSelection(4);
  v.searchField()->setFocus();
  // The listener is global, so the previous one is kept and put back at the end. Use only EXPECT
  // in between: a failed ASSERT would return early and leave this one installed for later tests.
  const GridEventListener previous = listenToGridEvents(hearFocus);
  focusHeard.clear();
  QTest::keyClick(v.searchField(), Qt::Key_Tab);
  EXPECT_TRUE(table.hasFocus());
  EXPECT_TRUE(focusHeard.empty()) << "the cell is told after the platform tells the table";
  // The cell's focus event is deferred, so it arrives only once the event loop turns.
  QApplication::processEvents();
  EXPECT_EQ(focusHeard, std::vector<std::string>{"4:1"});
  listenToGridEvents(previous);
}

// Each choice of the picker as a reader hears it: "name role checked".
QStringList heardChoices(QWidget& picker) {
  // Reads the picker through its accessible interface and not its buttons, so the result is what
  // assistive technology gets: a selected chart tab reads "Gantt Chart radio checked".
  QAccessibleInterface& group = *QAccessible::queryAccessibleInterface(&picker);
  QStringList heard;
  for (int index = 0; index < group.childCount(); ++index) {
    QAccessibleInterface& choice = *group.child(index);
    heard << choice.text(QAccessible::Name) + (choice.role() == QAccessible::RadioButton ? " radio" : " other") +
                 (choice.state().checked ? " checked" : "");
  }
  return heard;
}

TEST_F(PlanFileViewTest, AReaderHearsThePickerAsOneChoiceOfTwoThatTheArrowsAndItsActionSwitch) {
  PlanFileView& v = show(*testing::officeMovePlan());
  QAccessibleInterface& group = *QAccessible::queryAccessibleInterface(v.picker());
  EXPECT_EQ(group.role(), QAccessible::Grouping);
  EXPECT_EQ(group.text(QAccessible::Name), "View");
  EXPECT_EQ(heardChoices(*v.picker()), (QStringList{"Gantt Chart radio checked", "Task Table radio"}));

  QApplication::setActiveWindow(&v);
  v.tabButton(Tab::gantt)->setFocus();
  QTest::keyClick(v.tabButton(Tab::gantt), Qt::Key_Right);
  EXPECT_EQ(doc->tab(), Tab::tasks);
  EXPECT_EQ(heardChoices(*v.picker()), (QStringList{"Gantt Chart radio", "Task Table radio checked"}));
  // Sent to whichever widget has focus after the first arrow key, so the way back depends on focus
  // having been left somewhere that still answers the arrows.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(doc->tab(), Tab::gantt);

  QAccessibleInterface& table = *group.child(1);
  ASSERT_NE(table.actionInterface(), nullptr);
  // Pressing through the accessible action must switch the document's tab just as a click or an
  // arrow key does.
  table.actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(doc->tab(), Tab::tasks);
  EXPECT_EQ(heardChoices(*v.picker()), (QStringList{"Gantt Chart radio", "Task Table radio checked"}));
}

TEST_F(PlanFileViewTest, TabSearchAndSelectionOutliveTheView) {
  show(*testing::officeMovePlan());
  click(view->tabButton(Tab::tasks));
  QTest::keyClicks(view->searchField(), "Move");
  clickChartRow(2);  // the chart stays alive behind the table
  EXPECT_EQ(doc->grid()->selection(), 2);

  // The new view is built before the old one is deleted, so for a moment both are attached to the
  // same document. Tab, search and selection can carry over because that document is reused.
  view = std::make_unique<PlanFileView>(nullptr, doc, *harness.model);
  testing::showAt(*view, 1000, 640);
  EXPECT_EQ(view->content()->currentWidget(), view->grid());
  EXPECT_EQ(view->searchField()->text(), "Move");
  EXPECT_EQ(view->chart()->selection(), 2);
}

TEST_F(PlanFileViewTest, TheInspectorColumnFollowsTheModel) {
  PlanFileView& v = show(*testing::officeMovePlan());
  EXPECT_TRUE(v.inspectorColumn()->isInspectorShown());
  // The column is checked with no event turn in between, so it has to follow the model at once.
  harness.model->setShowInspector(false);
  EXPECT_FALSE(v.inspectorColumn()->isInspectorShown());
}

}  // namespace
}  // namespace vx::views
