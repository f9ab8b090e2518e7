// The record grid, its column width rule, the search field and the record inspector, driven as
// a user drives them: clicks, keys and drags on the offscreen platform.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitterHandle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <set>

#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Views/DataGrid.h"
#include "Vellumrix/Views/DataGridAccessible.h"
#include "Vellumrix/Views/LongTextView.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/RecordInspector.h"
#include "Vellumrix/Views/SearchField.h"
#include "VellumrixKit/Table/MemoryTable.h"
#include "support/ViewTesting.h"

namespace vx::views {
namespace {

using testing::saveGrab;
using testing::showAt;

CellValue text(std::string s) { return CellValue::ofText(std::move(s)); }

// A table whose reads are counted.
class CountingTable final : public RecordTable {
 public:
  CountingTable(std::int64_t rows, int columns) : rows_(rows) {
    for (int c = 0; c < columns; ++c) columns_.push_back({"C" + std::to_string(c), ColumnKind::text, "C 10"});
  }
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return rows_; }
  // Goes through cellInto, so a read counts once whichever of the two calls the grid uses.
  CellValue cell(std::int64_t row, std::int64_t column) const override {
    CellValue out;
    cellInto(row, column, out);
    return out;
  }
  void cellInto(std::int64_t row, std::int64_t column, CellValue& out) const override {
    ++reads;
    out.assignText("r" + std::to_string(row) + "c" + std::to_string(column));
  }
  // Mutable because reading is const. A test that measures one stretch of work sets it to zero
  // just before.
  mutable std::int64_t reads = 0;

 private:
  std::int64_t rows_;
  std::vector<ColumnInfo> columns_;
};

// A grid state over all the records of a table, on an executor that runs its jobs only when the
// test says so. A sort, a search or a background read therefore stays pending until settle(), or
// until runBackground() and then runMain().
struct Grid {
  std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
  std::shared_ptr<const RecordTable> table;
  std::shared_ptr<GridState> state;

  // The order of the members matters: state is built from executor and table, which must be ready
  // before it. The parameter t has been moved from by then, so the row count is asked of the
  // member.
  explicit Grid(std::shared_ptr<const RecordTable> t)
      : table(std::move(t)), state(std::make_shared<GridState>(executor, table, allRowsOf(table->rowCount()))) {}
  // Drops the jobs a test left unrun: they hold the executor, which holds them.
  ~Grid() { executor->stop(); }
  void settle() { executor->settle(); }
};

// A grid over a counting table, shown at a size.
struct CountedGrid {
  // The table is kept by its own type beside the fixture, because the fixture knows it only as a
  // RecordTable and the tests need its read counter.
  CountedGrid(std::int64_t rows, int columns, int width, int height)
      : table(std::make_shared<CountingTable>(rows, columns)), fixture(table) {
    widget.setGrid(fixture.state);
    showAt(widget, width, height);
  }
  GridView& view() { return *widget.tableView(); }

  std::shared_ptr<CountingTable> table;
  Grid fixture;
  // Declared after the fixture whose executor it takes, and so destroyed before it.
  DataGrid widget{fixture.executor};
};

// Records are numbered from 0 in this order. By AGE they run 7, 30, 55, 120, which is records 1,
// 0, 3, 2. NOTES holds a different kind of value in each record: a text of two lines, a null, a
// binary and an unreadable memo.
std::shared_ptr<MemoryTable> people() {
  std::vector<std::vector<CellValue>> rows = {
      {text("Mills"), CellValue::ofInteger(30), text("first line\nsecond line")},
      {text("Abbot"), CellValue::ofInteger(7), CellValue::null()},
      {text("Zeller"), CellValue::ofInteger(120), CellValue::ofBinary(2048)},
      {text("Carver"), CellValue::ofInteger(55), CellValue::ofUnreadable("memo")},
  };
  return std::make_shared<MemoryTable>(
      std::vector<ColumnInfo>{
          {"NAME", ColumnKind::text, "C 20"}, {"AGE", ColumnKind::integer, "N 3"}, {"NOTES", ColumnKind::memo, "M 10"}},
      std::move(rows));
}

// Takes the logical column and asks the header where it now lies, so the point is right after
// columns were moved or scrolled. The middle of the section keeps clear of the edges, where a
// press would resize.
QPoint headerPoint(GridView& view, int logical) {
  QHeaderView& header = *view.horizontalHeader();
  return {header.sectionViewportPosition(logical) + header.sectionSize(logical) / 2, header.height() / 2};
}

void clickHeader(GridView& view, int logical) {
  QTest::mouseClick(view.horizontalHeader()->viewport(), Qt::LeftButton, {}, headerPoint(view, logical));
}

// Clicks in logical column 1, the first field, so the cell there becomes the current one as well
// as its row being selected.
void clickRow(GridView& view, int row) {
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(row, 1)).center());
}

std::optional<std::int64_t> selectedViewRow(GridView& view) { return view.selectedRow(); }

// Asks the model for the text, painted or not. Column 0 is the record's number, so a field's
// column here is its index in the table plus one.
QString shown(GridView& view, int row, int column) {
  return view.model()->index(row, column).data(Qt::DisplayRole).toString();
}

// MARK: Column width rule

struct WidthCase {
  const char* what;
  ColumnInfo column;
  std::vector<std::string> values;  // record 0, 1, …; empty texts are null cells
  double width;
};

TEST(ColumnWidthRule, FollowsTitleKindAndTheFirstFortyRecords) {
  const std::string wide48(48, 'w');
  const std::string wide30(30, 'x');
  // Forty short values and then a wide one: if the 41st counted, the column would be 230 wide
  // instead of 60.
  std::vector<std::string> fortyThenWide(40, "a");
  fortyThenWide.push_back(wide30);  // record 41 never counts
  std::string accented;
  // Twenty characters, but 40 code points in 60 bytes. Counting code points would give 40 × 7.2 +
  // 14 = 302, so the expected 158 shows that whole characters are counted.
  for (int i = 0; i < 20; ++i) accented += "e\xCC\x81";  // e + U+0301: one character each
  const std::vector<WidthCase> cases = {
      {"two letters, short values", {"AB", ColumnKind::text, ""}, {"a", "bc", "d"}, 60},
      {"longest of the first 40 is 30", {"NAME", ColumnKind::text, ""}, {"short", wide30, "x"}, 230},
      {"a value of 48 or more counts 48", {"N", ColumnKind::text, ""}, {wide48 + wide48}, 359.6},
      {"a title of 60 characters", {std::string(60, 'T'), ColumnKind::text, ""}, {}, 360},
      {"empty date column", {"", ColumnKind::date, ""}, {"", ""}, 86},
      {"dateTime", {"", ColumnKind::dateTime, ""}, {}, 150.8},
      {"bool", {"", ColumnKind::boolean, ""}, {"Yes"}, 60},
      {"record 41 ignored", {"AB", ColumnKind::text, ""}, fortyThenWide, 60},
      {"combining marks count with their letter", {"", ColumnKind::text, ""}, {accented}, 158},
  };
  for (const WidthCase& c : cases) {
    std::vector<std::vector<CellValue>> rows;
    for (const std::string& v : c.values) rows.push_back({v.empty() ? CellValue::null() : text(v)});
    const MemoryTable table({c.column}, std::move(rows));
    // Compared with a tolerance because 7.2 has no exact binary form.
    EXPECT_NEAR(DataGrid::columnWidth(table, 0), c.width, 1e-9) << c.what;
  }
}

TEST(ColumnWidthRule, ReadsAtMostFortyRecordsWhateverTheTableSize) {
  // A million records of one column: exactly forty reads means that each of the first forty is
  // read once and nothing beyond them is touched.
  const CountingTable table(1'000'000, 1);
  DataGrid::columnWidth(table, 0);
  EXPECT_EQ(table.reads, 40);
}

// MARK: Grid

class DataGridTest : public ::testing::Test {
 protected:
  DataGridTest() : fixture(people()) {
    // Record 3, Carver, counts as deleted. The rule is asked by record number and not by the row
    // on screen, so the mark follows the record through a sort.
    widget.setGrid(fixture.state, [](std::int64_t record) { return record == 3; });
    showAt(widget, 700, 300);
  }

  GridView& view() { return *widget.tableView(); }

  Grid fixture;
  DataGrid widget{fixture.executor};
};

TEST_F(DataGridTest, ShowsNumberColumnThenOneColumnPerField) {
  ASSERT_EQ(view().model()->columnCount(), 4);
  EXPECT_EQ(view().model()->headerData(0, Qt::Horizontal).toString(), "#");
  EXPECT_EQ(view().model()->headerData(1, Qt::Horizontal).toString(), "NAME");
  EXPECT_EQ(view().model()->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(),
            plainToolTip(QStringLiteral("AGE (N 3)")));
  EXPECT_EQ(view().columnWidth(0), DataGrid::numberColumnWidth);
  EXPECT_EQ(view().model()->rowCount(), 4);
  EXPECT_EQ(shown(view(), 0, 0), "1");
  EXPECT_EQ(shown(view(), 0, 3), "first line …");
  // The binary value holds 2048 bytes, shown as 2 KB in place of its content.
  EXPECT_EQ(shown(view(), 2, 3), "(object, 2 KB)");
  saveGrab(widget, "grid-small");
}

TEST_F(DataGridTest, HoveringAHeaderShowsItsTooltip) {
  QWidget& headerArea = *view().horizontalHeader()->viewport();
  for (const auto& [column, tip] : {std::pair{0, QStringLiteral("The record’s number in the file")},
                                    std::pair{2, plainToolTip(QStringLiteral("AGE (N 3)"))}}) {
    const QPoint at = headerPoint(view(), column);
    // Sent straight to the header's viewport, which spares waiting for the delay before a tooltip.
    QHelpEvent hover(QEvent::ToolTip, at, headerArea.mapToGlobal(at));
    QApplication::sendEvent(&headerArea, &hover);
    EXPECT_EQ(QToolTip::text(), tip);
  }
  // The tooltip is one for the whole application, so it is taken down before the next test.
  QToolTip::hideText();
}

TEST_F(DataGridTest, ColoursAndAlignsCellsByKindAndState) {
  const QAbstractItemModel& model = *view().model();
  auto foreground = [&](int row, int column) { return model.index(row, column).data(Qt::ForegroundRole); };
  auto alignment = [&](int row, int column) {
    // The role also carries a vertical alignment; the mask leaves the horizontal part to compare.
    return model.index(row, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
  };
  const QColor tertiary = color(Tint::tertiary, view().palette());
  const QColor secondary = color(Tint::secondary, view().palette());
  EXPECT_FALSE(foreground(0, 1).isValid()) << "a live text keeps the label colour";
  EXPECT_EQ(foreground(0, 0).value<QColor>(), tertiary) << "numbers are tertiary";
  EXPECT_EQ(foreground(3, 1).value<QColor>(), tertiary) << "a deleted record's text";
  // Two rules meet in this cell: its record is deleted, which alone would make it tertiary, and
  // its value is unreadable, which wins.
  EXPECT_EQ(foreground(3, 3).value<QColor>(), secondary) << "unreadable stays secondary when deleted";
  EXPECT_EQ(foreground(2, 3).value<QColor>(), secondary) << "binary";
  EXPECT_EQ(alignment(0, 0), Qt::AlignRight);
  EXPECT_EQ(alignment(0, 2), Qt::AlignRight) << "integers";
  EXPECT_EQ(alignment(0, 1), Qt::AlignLeft);
  EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
            Qt::AlignRight);
}

// What a cell shows on screen: its background, its darkest text pixel and where its text runs.
struct Ink {
  QColor background;
  QColor darkest;
  // These start beyond either end, so the first text pixel found sets both; a cell without text
  // leaves them as they are.
  int left = INT_MAX;
  int right = -1;
};

// Takes the pixel just inside the top left corner as the background and counts each differing
// pixel as text. The cell's outermost pixels are left out, so the line between columns is not
// taken for ink.
Ink inkOf(const QImage& shot, const QRect& cell) {
  Ink ink;
  ink.background = shot.pixelColor(cell.left() + 1, cell.top() + 1);
  // Lightness ends at 255, so 256 stands for no text pixel found yet.
  int darkness = 256;
  for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
    for (int x = cell.left() + 1; x < cell.right(); ++x) {
      const QColor pixel = shot.pixelColor(x, y);
      if (pixel == ink.background) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      // The pixel furthest in lightness from the background wins. On a dark selected row that is
      // the lightest pixel, so darkest then holds the light colour of the text.
      if (std::abs(pixel.lightness() - ink.background.lightness()) > std::abs(darkness - ink.background.lightness()) ||
          darkness == 256) {
        darkness = pixel.lightness();
        ink.darkest = pixel;
      }
    }
  }
  return ink;
}

TEST_F(DataGridTest, PaintsTextsByKindAndStateWithLinesBetweenColumns) {
  // Selects row 2 and makes its NAME the current cell; the other rows stay as they are for the
  // comparisons below.
  clickRow(view(), 2);
  const QImage shot = view().viewport()->grab().toImage();
  const QPalette& palette = view().palette();
  const Ink live = inkOf(shot, view().visualRect(0, 1));
  const Ink deleted = inkOf(shot, view().visualRect(3, 1));
  const Ink number = inkOf(shot, view().visualRect(0, 2));
  // Beside the clicked cell, whose focus frame has colours of its own.
  const Ink selected = inkOf(shot, view().visualRect(2, 2));
  const QRect name = view().visualRect(0, 1);

  // Thin or smoothed strokes need not reach the full text colour, so the comparison leaves a
  // margin of 40.
  EXPECT_TRUE(testing::near(live.darkest, palette.color(QPalette::Text), 40)) << "a live record in the text colour";
  EXPECT_GT(deleted.darkest.lightness(), live.darkest.lightness() + 40) << "a deleted record dimmed";
  EXPECT_LE(live.left, name.left() + 8) << "texts start at the left";
  EXPECT_GE(number.right, view().visualRect(0, 2).right() - 8) << "numbers end at the right";
  EXPECT_GT(number.left, view().visualRect(0, 2).center().x());
  EXPECT_TRUE(testing::near(selected.background, palette.color(QPalette::Active, QPalette::Highlight), 10));
  EXPECT_GT(selected.darkest.lightness(), selected.background.lightness()) << "the selected row's text stands out";
  // Rows 0 and 3 are an even and an odd one, so their backgrounds must differ.
  EXPECT_NE(live.background, deleted.background) << "rows alternate";
  EXPECT_NE(shot.pixelColor(name.right(), name.center().y()), live.background) << "a line between columns";
}

TEST_F(DataGridTest, HeaderClicksSortAscendingThenDescendingAndNumberNeverSorts) {
  clickHeader(view(), 1);
  // GridSort counts the fields from 0 without the number column, so header 1 sorts by column 0.
  // The sort is set at once, but the rows take their new order only after settle().
  EXPECT_EQ(fixture.state->sort(), (GridSort{0, true}));
  fixture.settle();
  EXPECT_EQ(shown(view(), 0, 1), "Abbot");
  clickHeader(view(), 1);
  EXPECT_EQ(fixture.state->sort(), (GridSort{0, false}));
  fixture.settle();
  EXPECT_EQ(shown(view(), 0, 1), "Zeller");

  // The number column takes no sort, and a click on it must leave the sort and the arrow of NAME
  // untouched.
  clickHeader(view(), 0);
  EXPECT_EQ(fixture.state->sort(), (GridSort{0, false}));
  EXPECT_EQ(view().horizontalHeader()->sortIndicatorSection(), 1);
  EXPECT_EQ(view().horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

  // A column dragged before NAME keeps its own sort key.
  QHeaderView& header = *view().horizontalHeader();
  QWidget& headerArea = *header.viewport();
  const QPoint from = headerPoint(view(), 2);
  // Four pixels inside the left edge of NAME's section, far enough left for AGE to be dropped
  // before it.
  const QPoint to(header.sectionViewportPosition(1) + 4, from.y());
  QTest::mousePress(&headerArea, Qt::LeftButton, {}, from);
  // The drag goes in steps, first a short one to start it and then up to the target. Each move
  // says that the left button is held, without which the header would not go on dragging.
  for (const QPoint& at : {from - QPoint(10, 0), to + QPoint(10, 0), to}) {
    QMouseEvent move(QEvent::MouseMove, at, headerArea.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&headerArea, &move);
  }
  QTest::mouseRelease(&headerArea, Qt::LeftButton, {}, to);
  // What follows is worth nothing if the drag failed, so the test stops here in that case.
  ASSERT_EQ(header.visualIndex(2), 1) << "AGE now shows first";
  clickHeader(view(), 2);
  // A click on logical column 2 must still sort by field 1, AGE, although the column now stands
  // first among the fields.
  EXPECT_EQ(fixture.state->sort(), (GridSort{1, true}));
  fixture.settle();
  EXPECT_EQ(shown(view(), 0, 2), "7");
}

TEST_F(DataGridTest, AFieldsHeaderSortsForAReaderAsAClickDoesAndTheNumbersOffersNothing) {
  QAccessibleInterface& table = *QAccessible::queryAccessibleInterface(&view());
  // The table's first children are its header cells in their order on screen, the number column's
  // first. That one offers no action, as a click on it does nothing either.
  EXPECT_EQ(table.child(0)->actionInterface(), nullptr);
  // By its place on screen: AGE moved before NAME still sorts itself.
  view().horizontalHeader()->moveSection(2, 1);
  QAccessibleActionInterface* age = table.child(1)->actionInterface();
  ASSERT_NE(age, nullptr);
  EXPECT_EQ(age->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  // The column's place on screen, the sort that pressing its header must give, and the value then
  // shown in the first row.
  struct Press {
    int column;
    GridSort sort;
    const char* first;
  };
  // With AGE moved to place 1, pressing there twice sorts ascending and then descending, giving 7
  // and then 120. Place 2 is NAME, which starts again at ascending with Abbot.
  for (const Press& press : {Press{1, {1, true}, "7"}, Press{1, {1, false}, "120"}, Press{2, {0, true}, "Abbot"}}) {
    // The header a reader holds sorts again once the rows it sorted are shown.
    QAccessibleActionInterface* header = press.column == 1 ? age : table.child(press.column)->actionInterface();
    header->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(fixture.state->sort(), press.sort) << "column " << press.column;
    fixture.settle();
    // The model's columns do not move with the header, so the sorted field is always at its own
    // index plus one.
    EXPECT_EQ(view().model()->index(0, 1 + static_cast<int>(press.sort.column)).data().toString(), press.first);
  }
  EXPECT_EQ(view().horizontalHeader()->sortIndicatorSection(), 1);
  EXPECT_EQ(view().horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
  // Nothing else it could be asked to do sorts.
  table.child(2)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(fixture.state->sort(), (GridSort{0, true}));
}

TEST_F(DataGridTest, SelectedRecordFollowsSortsAndSurvivesASearchThatHidesIt) {
  clickRow(view(), 1);
  // The selection is a record number, while selectedViewRow gives a row on screen. Before any sort
  // the two are equal.
  EXPECT_EQ(fixture.state->selection(), 1);
  clickHeader(view(), 2);  // AGE ascending: Abbot (7) first
  fixture.settle();
  // Abbot, record 1, is now in row 0; the selection still names record 1.
  EXPECT_EQ(selectedViewRow(view()), 0);
  EXPECT_EQ(fixture.state->selection(), 1);

  fixture.state->setSearch("zeller");
  fixture.settle();
  EXPECT_EQ(view().model()->rowCount(), 1);
  EXPECT_EQ(selectedViewRow(view()), std::nullopt);
  EXPECT_EQ(fixture.state->selection(), 1) << "the grid keeps the record selected";

  fixture.state->setSearch("");
  fixture.settle();
  // The record comes back selected in its sorted row, as the sort by AGE outlived the search.
  EXPECT_EQ(selectedViewRow(view()), 0);
}

TEST_F(DataGridTest, ASelectionMadeElsewhereShowsInTheSortedTable) {
  clickHeader(view(), 2);  // AGE ascending: Abbot, Mills, Carver, Zeller
  fixture.settle();
  fixture.state->setSelection(3);  // Carver, chosen in another view
  // Record 3 has the third lowest age, 55, so it is found in row 2.
  EXPECT_EQ(selectedViewRow(view()), 2);
  fixture.state->setSelection(std::nullopt);
  EXPECT_EQ(selectedViewRow(view()), std::nullopt);
}

TEST_F(DataGridTest, SelectionAloneReloadsNothingAndClearingItSetsNone) {
  // Each reload of the grid resets the model, so counting resets counts reloads.
  QSignalSpy resets(view().model(), &QAbstractItemModel::modelReset);
  clickRow(view(), 2);
  EXPECT_EQ(fixture.state->selection(), 2);
  fixture.state->setSelection(0);
  EXPECT_EQ(resets.count(), 0);
  clickRow(view(), 0);
  // Ctrl+click on the row that is selected takes the selection away.
  QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::ControlModifier,
                    view().visualRect(view().model()->index(0, 1)).center());
  EXPECT_EQ(fixture.state->selection(), std::nullopt);
  EXPECT_EQ(resets.count(), 0);

  // A right click or a quick second click on another row selects it too.
  QTest::mouseClick(view().viewport(), Qt::RightButton, {}, view().visualRect(3, 1).center());
  EXPECT_EQ(fixture.state->selection(), 3);
  // A quick second click arrives as a double click rather than as a press, so the grid must handle
  // it as one.
  QTest::mouseDClick(view().viewport(), Qt::LeftButton, {}, view().visualRect(1, 2).center());
  EXPECT_EQ(fixture.state->selection(), 1);

  // A refresh with the same rows still reloads once, for its new version.
  fixture.state->refresh();
  EXPECT_EQ(resets.count(), 1);
}

TEST_F(DataGridTest, AScreenReaderSeesATableOfRowsColumnsAndTheFocusedCell) {
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->role(), QAccessible::Table);
  EXPECT_EQ(table->text(QAccessible::Name), "Records");
  QAccessibleTableInterface* cells = table->tableInterface();
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->rowCount(), 4);
  EXPECT_EQ(cells->columnCount(), 4);
  EXPECT_EQ(cells->columnDescription(1), "NAME");
  EXPECT_EQ(cells->cellAt(2, 1)->text(QAccessible::Name), "Zeller");
  // The header's four cells, then the cells row by row.
  EXPECT_EQ(table->childCount(), 4 + 16);
  // Four header cells come first, then four cells a row: row 2, column 1 is 2 × 4 + 1 = 9 places
  // further on. indexOfChild and child must agree on it.
  EXPECT_EQ(table->indexOfChild(cells->cellAt(2, 1)), 4 + 9);
  EXPECT_EQ(table->child(4 + 9), cells->cellAt(2, 1));

  // The columns in the order on screen.
  view().horizontalHeader()->moveSection(2, 1);
  // The reader's column numbers are places on screen, so place 1 is now AGE and the cell there
  // holds Zeller's 120.
  EXPECT_EQ(cells->columnDescription(1), "AGE");
  EXPECT_EQ(cells->cellAt(2, 1)->text(QAccessible::Name), "120");

  clickRow(view(), 3);
  QAccessibleInterface* focused = table->focusChild();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->tableCellInterface()->rowIndex(), 3);
  // The click landed on NAME, logical column 1, which the move pushed to place 2; the focused cell
  // must report its place on screen.
  EXPECT_EQ(focused->tableCellInterface()->columnIndex(), view().horizontalHeader()->visualIndex(1));
  EXPECT_TRUE(focused->state().focused);
  EXPECT_TRUE(focused->state().selected);
  EXPECT_EQ(focused->text(QAccessible::Name), "Carver");
  EXPECT_EQ(cells->selectedRows(), QList<int>{3});

  // A reader's own selection reaches the grid.
  EXPECT_TRUE(cells->selectRow(0));
  EXPECT_EQ(fixture.state->selection(), 0);
  EXPECT_TRUE(cells->unselectRow(0));
  EXPECT_EQ(fixture.state->selection(), std::nullopt);
}

// What a reader heard, in order: the event, and the cell's row, column and selected state.
std::vector<std::string> heard;

// Keeps only the events of cells gaining or losing their selection. The cell's state is read while
// the event is being told, so the text also shows whether the state was up to date at that moment.
void hear(QAccessibleEvent* event) {
  if (event->type() != QAccessible::SelectionAdd && event->type() != QAccessible::SelectionRemove) return;
  QAccessibleInterface* cell = event->accessibleInterface();
  QAccessibleTableCellInterface* place = cell ? cell->tableCellInterface() : nullptr;
  if (!place) return heard.push_back("not a cell");
  heard.push_back(std::string(event->type() == QAccessible::SelectionAdd ? "add " : "remove ") +
                  std::to_string(place->rowIndex()) + ":" + std::to_string(place->columnIndex()) +
                  (cell->state().selected ? " selected" : " not selected"));
}

TEST_F(DataGridTest, EveryColumnHasItsNamedHeaderCellAndTheSelectedRowsCellsSaySo) {
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view());
  ASSERT_NE(table, nullptr);
  QAccessibleTableInterface* cells = table->tableInterface();
  ASSERT_NE(cells, nullptr);
  // Returns a list that says what was missing instead of using ASSERT, which cannot return from a
  // function with a result. The comparison with the expected names then fails with that text.
  auto headerNames = [&] {
    QStringList names;
    for (int column = 0; column < cells->columnCount(); ++column) {
      QAccessibleInterface* header = table->child(column);
      if (!header) return QStringList{"no header cell"};
      EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
      EXPECT_EQ(header->parent(), table) << "the header is a child of the table";
      EXPECT_EQ(table->indexOfChild(header), column);
      EXPECT_FALSE(header->rect().isEmpty());
      // Each cell's column header is that same cell, on every row.
      for (int row : {0, cells->rowCount() - 1}) {
        QAccessibleInterface* cell = cells->cellAt(row, column);
        if (!cell) return QStringList{"no cell"};
        const QList<QAccessibleInterface*> above = cell->tableCellInterface()->columnHeaderCells();
        EXPECT_EQ(above, QList<QAccessibleInterface*>{header}) << "row " << row << ", column " << column;
      }
      names << header->text(QAccessible::Name);
    }
    return names;
  };
  EXPECT_EQ(headerNames(), QStringList({"#", "NAME", "AGE", "NOTES"}));
  // A reader finds the header under the pointer too.
  QHeaderView& header = *view().horizontalHeader();
  // childAt takes screen coordinates, hence the mapping from the header's viewport.
  const QPoint overAge = header.viewport()->mapToGlobal(headerPoint(view(), 2));
  QAccessibleInterface* pointed = table->childAt(overAge.x(), overAge.y());
  ASSERT_NE(pointed, nullptr);
  EXPECT_EQ(pointed->text(QAccessible::Name), "AGE");

  // Moved columns: the headers in their order on screen; so after a reload.
  header.moveSection(3, 1);
  EXPECT_EQ(headerNames(), QStringList({"#", "NOTES", "NAME", "AGE"}));
  fixture.state->setSearch("e");
  fixture.settle();
  EXPECT_EQ(headerNames(), QStringList({"#", "NOTES", "NAME", "AGE"}));
  fixture.state->setSearch("");
  fixture.settle();

  heard.clear();
  // The offscreen platform has no screen reader: the grid's events are heard on their way to it.
  const GridEventListener before = listenToGridEvents(hear);
  clickRow(view(), 1);
  EXPECT_EQ(heard,
            std::vector<std::string>({"add 1:0 selected", "add 1:1 selected", "add 1:2 selected", "add 1:3 selected"}));
  heard.clear();
  QTest::keyClick(&view(), Qt::Key_Down);
  // The cells of the row that was left are told first, then those of the new row, and both already
  // report their new state.
  EXPECT_EQ(heard, std::vector<std::string>({"remove 1:0 not selected", "remove 1:1 not selected",
                                             "remove 1:2 not selected", "remove 1:3 not selected", "add 2:0 selected",
                                             "add 2:1 selected", "add 2:2 selected", "add 2:3 selected"}));
  // A record selected in another view.
  heard.clear();
  fixture.state->setSelection(0);
  // Four cells of row 2 removed and four of row 0 added, the last one in the last column.
  EXPECT_EQ(heard.size(), 8u);
  EXPECT_EQ(heard.back(), "add 0:3 selected");
  listenToGridEvents(before);

  EXPECT_EQ(cells->selectedCellCount(), 4);
  for (QAccessibleInterface* cell : cells->selectedCells()) {
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 0);
    EXPECT_TRUE(cell->state().selected);
  }
  EXPECT_FALSE(cells->cellAt(2, 1)->state().selected);
}

TEST_F(DataGridTest, ACellTellsAReaderItsRowIsDeletedAndWhetherItIsInSightSideways) {
  QAccessibleTableInterface& cells = *QAccessible::queryAccessibleInterface(&view())->tableInterface();
  // Record 3 is deleted; its number cell too says so.
  for (int column = 0; column < cells.columnCount(); ++column) {
    // The deletion is told in the description and not in the name, so the name stays the plain
    // value. Row 2, which is not deleted, must have an empty one.
    EXPECT_EQ(cells.cellAt(3, column)->text(QAccessible::Description), "Deleted") << "column " << column;
    EXPECT_EQ(cells.cellAt(2, column)->text(QAccessible::Description), "") << "column " << column;
  }
  // Sorted, the deleted record's cells follow it to its row.
  clickHeader(view(), 2);  // AGE ascending: 7, 30, 55, 120
  fixture.settle();
  // Carver's 55 is the third of the sorted ages, so the mark must have moved from row 3 to row 2,
  // and Zeller, now in row 3, must not have inherited it.
  EXPECT_EQ(cells.cellAt(2, 1)->text(QAccessible::Name), "Carver");
  EXPECT_EQ(cells.cellAt(2, 1)->text(QAccessible::Description), "Deleted");
  EXPECT_EQ(cells.cellAt(3, 1)->text(QAccessible::Description), "");

  // Columns scrolled out of sight sideways, then back.
  view().setColumnWidth(3, 900);
  auto offscreen = [&](int column) {
    const QAccessible::State state = cells.cellAt(0, column)->state();
    // The two flags must go together: a cell out of sight is reported as both invisible and
    // offscreen.
    EXPECT_EQ(state.invisible, state.offscreen);
    return state.offscreen;
  };
  view().horizontalScrollBar()->setValue(view().horizontalScrollBar()->maximum());
  EXPECT_TRUE(offscreen(0));
  EXPECT_TRUE(offscreen(1));
  EXPECT_FALSE(offscreen(3));
  view().horizontalScrollBar()->setValue(0);
  EXPECT_FALSE(offscreen(0));
  EXPECT_FALSE(offscreen(1));
}

TEST_F(DataGridTest, WithNoRowsEachColumnStillHasItsHeader) {
  fixture.state->setSearch("no such name");
  fixture.settle();
  QAccessibleInterface& table = *QAccessible::queryAccessibleInterface(&view());
  QAccessibleTableInterface& cells = *table.tableInterface();
  ASSERT_EQ(cells.rowCount(), 0);
  // With no rows the children are the four header cells and nothing else, yet each column must
  // still be found by its name.
  EXPECT_EQ(table.childCount(), 4) << "the header's cells alone";
  // A reader asks the first row's cell for a column's header.
  for (int column = 0; column < cells.columnCount(); ++column) {
    QAccessibleInterface* first = cells.cellAt(0, column);
    ASSERT_NE(first, nullptr) << "column " << column;
    ASSERT_NE(first->tableCellInterface(), nullptr);
    EXPECT_EQ(first->tableCellInterface()->columnHeaderCells(), QList<QAccessibleInterface*>{table.child(column)});
    EXPECT_EQ(first->role(), QAccessible::ColumnHeader);
  }
  EXPECT_EQ(cells.cellAt(0, 1)->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name), "NAME");
  EXPECT_EQ(cells.cellAt(1, 1), nullptr);
  // With rows again, a header cell is no cell of a row.
  fixture.state->setSearch("");
  fixture.settle();
  // The header cell plays a table cell only while there are no rows. It is asked anew here, so the
  // answer must depend on the rows at the time of the question.
  EXPECT_EQ(table.child(1)->tableCellInterface(), nullptr);
  EXPECT_EQ(cells.cellAt(0, 1)->tableCellInterface()->columnHeaderCells(),
            QList<QAccessibleInterface*>{table.child(1)});
}

// A reader asking for the table's children: what the GetChildren of the accessibility bus does.
std::vector<QAccessibleInterface*> children(QAccessibleInterface& table) {
  std::vector<QAccessibleInterface*> all;
  for (int index = 0; index < table.childCount(); ++index) all.push_back(table.child(index));
  return all;
}

// Ten million rows of 13 cells could not be listed one by one. The table therefore gives only the
// header and the rows in sight as children, and reaches the other cells by row and column.
TEST(DataGridReader, TheChildrenOfTenMillionRowsAreTheHeaderAndTheRowsInSight) {
  CountedGrid grid(10'000'000, 12, 700, 400);
  GridView& view = grid.view();
  CountingTable* table = grid.table.get();
  QAccessibleInterface& accessible = *QAccessible::queryAccessibleInterface(&view);
  QAccessibleTableInterface& cells = *accessible.tableInterface();
  EXPECT_EQ(cells.rowCount(), 10'000'000);
  const int columns = 13;
  // Rounded up, so that a last row shown only in part counts too: a height of 390 with rows of 18,
  // for instance, gives 407 / 18 = 22 rows.
  const int inSight = (view.viewport()->height() + view.rowHeight() - 1) / view.rowHeight();
  ASSERT_EQ(accessible.childCount(), columns + inSight * columns);

  // Every child at once: a cell of a row in sight each, its place its index, nothing read.
  auto everyChild = [&] {
    table->reads = 0;
    const std::vector<QAccessibleInterface*> all = children(accessible);
    EXPECT_EQ(table->reads, 0);
    for (int index = 0; index < static_cast<int>(all.size()); ++index) {
      if (!all[index]) return std::string("no child ") + std::to_string(index);
      EXPECT_EQ(accessible.indexOfChild(all[index]), index);
      if (index < columns) continue;
      // Only a row in sight may appear among the children. The first visible row is asked each
      // time, as the walk is done again after scrolling.
      const std::int64_t row = all[index]->tableCellInterface()->rowIndex();
      if (row < view.firstVisibleRow() || row >= view.firstVisibleRow() + inSight)
        return "row " + std::to_string(row) + " out of sight";
    }
    return all.back()->text(QAccessible::Name).toStdString();
  };
  EXPECT_EQ(everyChild(), "r" + std::to_string(inSight - 1) + "c11");
  // The cell in row 0, column 1. Its id is kept so that it can be looked up later without touching
  // a pointer that might be stale.
  const QAccessible::Id shownId = QAccessible::uniqueId(accessible.child(columns + 1));

  // The last record is reached by its row and column, and is no child until it is in sight.
  QAccessibleInterface* last = cells.cellAt(9'999'999, 12);
  ASSERT_NE(last, nullptr);
  // Place 12 is the last field, c11, because the number column takes place 0.
  EXPECT_EQ(last->text(QAccessible::Name), "r9999999c11");
  EXPECT_TRUE(last->state().offscreen);
  // The cell exists and can be read, but as it is out of sight it has no place among the children.
  EXPECT_EQ(accessible.indexOfChild(last), -1);

  // A reader walking far down the table: the cells it leaves behind are let go, those in sight kept.
  const QAccessible::Id walkedId = QAccessible::uniqueId(cells.cellAt(5'000'000, 1));
  // Some ten thousand cells are made on the way, enough for the first of them to be let go. Its id
  // then finds nothing, while the cell in sight is still registered.
  for (int row = 5'000'001; row < 5'010'000; ++row) ASSERT_NE(cells.cellAt(row, 1), nullptr);
  EXPECT_EQ(QAccessible::accessibleInterface(walkedId), nullptr);
  EXPECT_NE(QAccessible::accessibleInterface(shownId), nullptr);

  view.setFocus();
  // Ctrl+End brings the last record into sight, so the same walk must now end on its last field.
  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(everyChild(), "r9999999c11");
  EXPECT_EQ(accessible.child(accessible.childCount() - 1)->tableCellInterface()->rowIndex(), 9'999'999);
}

TEST(DataGridReader, TheSelectedCellsOfAWideTableStayAliveThoughTheirRowIsOutOfSight) {
  // With the number column that is 301 cells a row, so the cells in sight alone can fill what the
  // grid keeps.
  constexpr int fields = 300;
  CountedGrid grid(10'000, fields, 700, 500);
  GridView& view = grid.view();
  QAccessibleInterface& accessible = *QAccessible::queryAccessibleInterface(&view);
  QAccessibleTableInterface& cells = *accessible.tableInterface();
  // Row 0 stays selected while the view shows rows from 5,000 on, so the selected cells lie out of
  // sight.
  view.chooseRow(0);
  view.setFirstVisibleRow(5'000);
  // Every cell in sight made, as a reader walking the table's children makes them: more than
  // a grid keeps of cells out of sight.
  for (int index = 0; index < accessible.childCount(); ++index) ASSERT_NE(accessible.child(index), nullptr);
  // The test proves something only with that many children. Header and rows count 301 each, so at
  // least 13 rows must be in sight: 14 × 301 = 4214.
  ASSERT_GT(accessible.childCount(), 4096);

  const QList<QAccessibleInterface*> selected = cells.selectedCells();
  // The selected row in full: its 300 fields and its number.
  ASSERT_EQ(selected.size(), fields + 1);
  for (int column = 0; column <= fields; ++column) {
    // Asked of the registry first: a cell let go would be read after its end.
    ASSERT_NE(QAccessible::uniqueId(selected[column]), 0u) << "column " << column;
    ASSERT_EQ(selected[column]->tableCellInterface()->rowIndex(), 0);
    ASSERT_EQ(selected[column]->tableCellInterface()->columnIndex(), column);
  }
  EXPECT_EQ(selected[fields]->text(QAccessible::Name), "r0c299");

  // Still the cells out of sight are let go as a reader walks on, those in sight kept.
  const QAccessible::Id walkedId = QAccessible::uniqueId(cells.cellAt(9'000, 1));
  // The cell in the first row in sight, at place 3: the 301 header cells come before it.
  const QAccessible::Id shownId = QAccessible::uniqueId(accessible.child(fields + 1 + 3));
  // 99 rows with every third of the 301 columns, 101 a row, make 9,999 further cells out of sight.
  for (int row = 9'001; row < 9'100; ++row) {
    for (int column = 0; column <= fields; column += 3) ASSERT_NE(cells.cellAt(row, column), nullptr);
  }
  EXPECT_EQ(QAccessible::accessibleInterface(walkedId), nullptr);
  EXPECT_NE(QAccessible::accessibleInterface(shownId), nullptr);
}

// The focus events a reader heard, each with its cell, and the marks a test put between them.
std::vector<std::string> focusHeard;

// Something focused that is not a cell of the table is written down as "focus elsewhere", so it
// would show up as an unexpected entry rather than be missed.
void hearFocus(QAccessibleEvent* event) {
  if (event->type() != QAccessible::Focus) return;
  QAccessibleTableCellInterface* cell = event->accessibleInterface()->tableCellInterface();
  focusHeard.push_back(cell ? "focus " + std::to_string(cell->rowIndex()) + ":" + std::to_string(cell->columnIndex())
                            : "focus elsewhere");
}

// Marks where the focus enters the grid: the platform tells a reader the table has the focus
// right after, before the key or click that moved it is done.
class FocusInMark final : public QObject {
 public:
  // Returning false lets the event go on to the grid. The filter sees it first, so the mark stands
  // before whatever the grid tells in answer.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) focusHeard.push_back("focus in");
    return false;
  }
};

TEST(DataGridReader, HowEverTheFocusEntersTheGridAReaderEndsOnTheCurrentCell) {
  Grid fixture(people());
  QWidget window;
  auto* before = new QLineEdit(&window);
  auto* widget = new DataGrid(fixture.executor, &window);
  auto* after = new QLineEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(before);
  layout->addWidget(widget);
  layout->addWidget(after);
  widget->setGrid(fixture.state);
  showAt(window, 600, 400);
  // A widget gets the keyboard focus only in the active window.
  QApplication::setActiveWindow(&window);
  GridView& view = *widget->tableView();
  FocusInMark mark;
  view.installEventFilter(&mark);
  const GridEventListener previous = listenToGridEvents(hearFocus);
  // The mark "done" is set once the act has returned and before the waiting events run. An entry
  // after it was therefore told on a later turn of the event loop, one before it during the act
  // itself.
  auto heardAfter = [&](const std::function<void()>& act) {
    focusHeard.clear();
    act();
    focusHeard.push_back("done");
    QApplication::processEvents();
    return focusHeard;
  };
  using Heard = std::vector<std::string>;

  before->setFocus();
  // Nothing has been clicked yet, so the grid has no current cell and tells none, neither at once
  // nor later.
  EXPECT_EQ(heardAfter([&] { QTest::keyClick(before, Qt::Key_Tab); }), (Heard{"focus in", "done"}))
      << "no current cell: the table is the last heard";
  before->setFocus();
  // The click sets the current cell while it is being handled, so the cell is told before "done",
  // and the delayed telling must not repeat it.
  EXPECT_EQ(heardAfter([&] { clickRow(view, 2); }), (Heard{"focus in", "focus 2:1", "done"}))
      << "a click tells the cell after the table, once";
  before->setFocus();
  // Tab brings the focus back to a grid whose current cell is still 2:1. It is told only after
  // "done", so that the table's own focus event does not come last.
  EXPECT_EQ(heardAfter([&] { QTest::keyClick(before, Qt::Key_Tab); }), (Heard{"focus in", "done", "focus 2:1"}));
  after->setFocus();
  EXPECT_EQ(heardAfter([&] { QTest::keyClick(after, Qt::Key_Tab, Qt::ShiftModifier); }),
            (Heard{"focus in", "done", "focus 2:1"}));
  // Focus given away again before the cell was told: nothing told of a grid left.
  after->setFocus();
  // Both changes of focus happen before the event loop turns, so the delayed telling finds the
  // focus gone and must stay silent.
  EXPECT_EQ(heardAfter([&] {
              view.setFocus(Qt::OtherFocusReason);
              after->setFocus();
            }),
            (Heard{"focus in", "done"}));
  listenToGridEvents(previous);
}

// Memos cut in the grid: one line far wider than any column, one of more than 64 KiB, and two
// lines.
std::shared_ptr<MemoryTable> notes() {
  const std::string wide = "Quay wall repaired after the storm, invoiced twice and paid once; " + std::string(200, 'x');
  // Each word carries the length reached so far, so a copy with a piece missing or misplaced
  // cannot equal the original.
  std::string huge;
  while (huge.size() < 70 * 1024) huge += "ledger " + std::to_string(huge.size()) + " ";
  std::vector<std::vector<CellValue>> rows = {{text("Harbour works"), text(wide)},
                                              {text("Mill lease"), text(huge)},
                                              {text("Chapel roof"), text("first line\nsecond line")}};
  return std::make_shared<MemoryTable>(
      std::vector<ColumnInfo>{{"NAME", ColumnKind::text, "C 20"}, {"NOTES", ColumnKind::memo, "M 10"}},
      std::move(rows));
}

TEST(DataGridCopy, ControlCCopiesTheFocusedCellsWholeText) {
  Grid fixture(notes());
  DataGrid widget(fixture.executor);
  widget.setGrid(fixture.state);
  showAt(widget, 700, 300);
  fixture.settle();
  QApplication::processEvents();
  GridView& view = *widget.tableView();
  // Read from the table itself, where the memo is column 1; in the view it is column 2, after the
  // number column.
  const auto memo = [&](int row) { return fixture.table->cell(row, 1).string(); };
  // The clipboard is emptied first, so a copy that did nothing gives an empty text and not the
  // result of the call before.
  auto copied = [&](int row, int column) {
    QApplication::clipboard()->clear();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(row, column).center());
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text().toStdString();
  };
  EXPECT_EQ(copied(1, 1), "Mill lease");
  // The number column has a text to copy as well: row 2 shows record number 3.
  EXPECT_EQ(copied(2, 0), "3");
  for (int row : {0, 1, 2}) {
    EXPECT_TRUE(view.shownText(row, 2).endsWith(QChar(0x2026))) << "the grid cuts row " << row << "'s memo";
    // Compared, not printed: one of them is 70 KiB.
    EXPECT_TRUE(copied(row, 2) == memo(row)) << "row " << row << "'s memo, whole";
  }
  // The keys move the focused cell; the copy follows it.
  QTest::keyClick(&view, Qt::Key_Left);
  // The loop ended on row 2's memo. Left goes to NAME and Up to row 1, so the copy must be "Mill
  // lease".
  QTest::keyClick(&view, Qt::Key_Up);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "Mill lease");
  // Copy Row's keys are the menu's, not a cell's copy.
  QApplication::clipboard()->setText("kept");
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

// A window of a line edit and after it, next in the Tab order, the widget under test.
struct AfterALineEdit {
  // The window becomes the parent of the widget, which must have been made with new: it is deleted
  // along with the window and not by the test.
  explicit AfterALineEdit(QWidget* widget) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    widget->setParent(&window);
    layout->addWidget(widget);
  }
  QWidget window;
  // Made before the widget joins the window, which is what puts it earlier in the Tab order.
  QLineEdit* before = new QLineEdit(&window);
};

TEST(DataGridFocus, WhereTheFocusIsShowsOnTheRowTheCurrentCellAndAGridWithoutOne) {
  // Run for a light and a dark palette, since a frame that stands out in one may vanish in the
  // other.
  for (const auto& [look, palette] : testing::lightAndDarkPalettes()) {
    SCOPED_TRACE(look);
    Grid fixture(people());
    auto* widget = new DataGrid(fixture.executor);
    AfterALineEdit window(widget);
    QLineEdit* before = window.before;
    window.window.setPalette(palette);
    widget->setGrid(fixture.state);
    showAt(window.window, 700, 300);
    GridView& view = *widget->tableView();
    // A change of focus only asks for a repaint, so the waiting events are run before the picture
    // is taken.
    auto shot = [&] {
      QApplication::processEvents();
      return view.viewport()->grab().toImage();
    };
    auto contrast = [](const QImage& image, QPoint frame, QPoint ground) {
      return contrastRatio(image.pixelColor(frame), image.pixelColor(ground));
    };

    // Tab into a grid with no current cell: the whole view is framed.
    before->setFocus(Qt::TabFocusReason);
    const QImage away = shot();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(view.hasFocus());
    const QImage entered = shot();
    EXPECT_NE(entered, away);
    // edge lies on the very first pixel column of the view, where the frame is drawn, and inside
    // lies two pixels into the NAME cell at the same height. Their contrast tells whether there is
    // a frame.
    const QPoint edge(0, view.visualRect(0, 1).center().y()), inside(view.visualRect(0, 1).left() + 2, edge.y());
    EXPECT_GE(contrast(entered, edge, inside), focusFrameContrast);
    EXPECT_EQ(away.pixelColor(edge), away.pixelColor(inside)) << "no frame without the focus";

    // A click selects row 2 and makes its NAME the current cell, framed against the selection.
    clickRow(view, 2);
    const QImage focused = shot();
    const QRect current = view.visualRect(2, 1), beside = view.visualRect(2, 2);
    // frame is a pixel on the current cell's border, and row is one in the next cell of the same
    // row, which shares the background but has no border. Both points are used for the three
    // states below.
    const QPoint frame(current.left() + 1, current.center().y()), row(beside.left() + 1, beside.top() + 1);
    EXPECT_TRUE(testing::near(focused.pixelColor(row), palette.color(QPalette::Active, QPalette::Highlight), 3));
    EXPECT_GE(contrast(focused, frame, row), focusFrameContrast);
    saveGrab(window.window, QStringLiteral("grid-focus-%1").arg(look));

    // Elsewhere the selection is muted, and the grid unframed: the two grabs differ.
    before->setFocus(Qt::TabFocusReason);
    const QImage left = shot();
    EXPECT_NE(left, focused);
    EXPECT_TRUE(testing::near(left.pixelColor(row), selectionLook(palette, false).fill, 3));
    // Without the focus the border pixel must have the plain colour of the row, so the current
    // cell is no longer marked.
    EXPECT_EQ(left.pixelColor(frame), left.pixelColor(row));
    saveGrab(window.window, QStringLiteral("grid-unfocused-%1").arg(look));

    // Ctrl+click leaves the current cell in a row no longer selected: framed against the row.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, current.center());
    // The row has lost its selection but the current cell is still there, which is the state to be
    // looked at next.
    ASSERT_EQ(view.selectedRow(), std::nullopt);
    const QImage plain = shot();
    EXPECT_GE(contrast(plain, frame, row), focusFrameContrast);
    EXPECT_TRUE(testing::near(plain.pixelColor(row), palette.color(QPalette::Active, QPalette::Base), 3));
  }
}

TEST(DataGridNumbers, TheNumberColumnShowsTheHighestRecordNumberWhole) {
  for (const std::int64_t records :
       {std::int64_t{4}, std::int64_t{9'999}, std::int64_t{1'000'000}, std::int64_t{9'999'999}}) {
    // The table's last records alone: its size is what counts, not the rows shown.
    auto table = std::make_shared<CountingTable>(records, 2);
    auto executor = std::make_shared<ManualExecutor>();
    // Three rows stand in for the table: its first record and its last two. With 9,999 records,
    // row 2 holds record index 9,998 and must show 9999, while the width depends on the table's
    // size.
    auto state = std::make_shared<GridState>(executor, table, makeSharedRows({0, records - 2, records - 1}));
    DataGrid widget(executor);
    widget.setGrid(state);
    showAt(widget, 700, 300);
    GridView& view = *widget.tableView();
    EXPECT_EQ(view.shownText(2, 0).toStdString(), std::to_string(records));
    EXPECT_EQ(view.shownText(0, 0).toStdString(), "1");
    // Short numbers leave the column at its standard width; only the two larger tables may widen
    // it.
    if (records < 100'000) {
      EXPECT_EQ(view.columnWidth(0), DataGrid::numberColumnWidth) << records;
    }
    if (records == 9'999'999) saveGrab(widget, "grid-ten-million");
    // There is no Grid here to do this in its destructor. Jobs left waiting hold the executor,
    // which holds them, so it is stopped by hand.
    executor->stop();
  }
}

TEST_F(DataGridTest, AnotherGridRebuildsColumnsAndClearsTheSortShown) {
  clickHeader(view(), 1);
  // Together with the sort above, a trace on column 1 that must not pass to the new grid's own
  // column 1.
  view().setColumnWidth(1, 250);
  auto other = std::make_shared<MemoryTable>(std::vector<ColumnInfo>{{"CODE", ColumnKind::text, ""}},
                                             std::vector<std::vector<CellValue>>{{text("A1")}});
  Grid next(other);
  widget.setGrid(next.state);
  EXPECT_EQ(view().model()->columnCount(), 2);
  EXPECT_EQ(view().model()->headerData(1, Qt::Horizontal).toString(), "CODE");
  EXPECT_EQ(view().horizontalHeader()->sortIndicatorSection(), -1);
  // CODE would need 4 × 7.2 + 14 = 42.8, which is raised to the least width of 60; the 250 set
  // before is forgotten.
  EXPECT_EQ(view().columnWidth(1), 60);
  EXPECT_EQ(shown(view(), 0, 1), "A1");
  // The old grid's changes no longer reach the view.
  fixture.state->setSearch("mills");
  fixture.settle();
  // The old grid's search has run to its end, and the view must still show the new grid's single
  // row.
  EXPECT_EQ(view().model()->rowCount(), 1);
  EXPECT_EQ(shown(view(), 0, 1), "A1");
}

TEST(DataGridReading, AsksOnlyForVisibleCellsEachDecodedOnceForAllRoles) {
  CountedGrid grid(1'000'000, 12, 1000, 600);
  GridView& view = grid.view();
  CountingTable* table = grid.table.get();
  view.verticalScrollBar()->setValue(500'000);
  DataGrid::Coordinator& coordinator = *grid.widget.coordinator();
  // Both counters are cleared after the scrolling and just before the grab, so they cover the
  // painting alone.
  table->reads = 0;
  coordinator.resetCounts();
  grid.widget.grab();

  // One more than the whole rows that fit, for a last row seen only in part.
  const int visibleRows = view.viewport()->height() / view.rowHeight() + 1;
  EXPECT_GT(coordinator.decodeCount(), 0);
  EXPECT_LE(table->reads, visibleRows * 12);
  // One decoded cell in 13 belongs to the number column. With 30 rows painted that is 390 decodes,
  // 30 of them numbers and 360 table reads, so the sum holds only if no field is read twice.
  EXPECT_EQ(table->reads + coordinator.decodeCount() / 13, coordinator.decodeCount())
      << "one table read per decoded field cell; the number column reads nothing";
  // Several roles, such as text, colour and alignment, are asked for each cell, and one decode
  // must answer them.
  EXPECT_GE(coordinator.roleCount(), 4 * coordinator.decodeCount()) << "each decode serves several roles";
  EXPECT_EQ(shown(view, 500'000, 1), "r500000c0");
}

TEST(DataGridReading, MeasuresMemoColumnsInTheBackgroundAndKeepsAWidthTheUserSet) {
  const std::string wide(40, 'm');
  auto table = std::make_shared<MemoryTable>(
      std::vector<ColumnInfo>{
          {"ID", ColumnKind::integer, ""}, {"NOTES", ColumnKind::memo, ""}, {"MORE", ColumnKind::memo, ""}},
      std::vector<std::vector<CellValue>>{{CellValue::ofInteger(1), text(wide), text(wide)}});
  Grid fixture(table);
  DataGrid widget(fixture.executor);
  widget.setGrid(fixture.state);
  showAt(widget, 800, 200);
  GridView& view = *widget.tableView();
  EXPECT_EQ(view.columnWidth(2), 64) << "the title's width until the values are read: 7 × 7.2 + 14";
  view.horizontalHeader()->resizeSection(3, 120);  // the user widens MORE meanwhile
  // Done in two steps: the background job reads the values and measures, and the main one applies
  // the widths. Until both have run, the columns keep what they had.
  fixture.executor->runBackground();
  fixture.executor->runMain();
  EXPECT_EQ(view.columnWidth(2), 302) << "40 × 7.2 + 14";
  // The same value as in NOTES would give 302 here too, but the width set by hand in the meantime
  // wins.
  EXPECT_EQ(view.columnWidth(3), 120);
}

// MARK: Rows far past int

TEST(RowScrollTest, EveryRowIsReachableUpToThreeBillionRows) {
  struct Case {
    std::int64_t rows;
    std::int64_t visible;
  };
  // The cases cover an empty table, tables shorter than the view or one row longer, the point
  // where the bar stops having a position for each row, and counts beyond what an int can hold.
  const std::vector<Case> cases = {{0, 30},
                                   {1, 30},
                                   {29, 30},
                                   {31, 30},
                                   {1'000'000, 27},
                                   {RowScroll::barLimit + 31LL, 31},
                                   {INT_MAX, 1},
                                   {INT_MAX + 2LL, 40},
                                   {3'000'000'000LL, 1},
                                   {3'000'000'000LL, 45}};
  for (const Case& c : cases) {
    const RowScroll at{c.rows, c.visible};
    // The first row shown when the view is scrolled to its end: 31 rows with 30 in sight give 1,
    // while 29 rows with 30 in sight give 0.
    const std::int64_t last = std::max<std::int64_t>(0, c.rows - c.visible);
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.visible) + " in sight");
    EXPECT_EQ(at.lastFirstRow(), last);
    // A scroll bar counts in int, so three billion rows cannot have a position each. Beyond the
    // limit one position stands for several rows.
    EXPECT_EQ(at.barMaximum(), std::min<std::int64_t>(last, RowScroll::barLimit))
        << "one position per row up to the limit";
    EXPECT_EQ(at.firstRowAt(0), 0);
    EXPECT_EQ(at.firstRowAt(at.barMaximum()), last) << "the bar's end shows the last rows";
    EXPECT_EQ(at.barValueAt(last), at.barMaximum());
    EXPECT_EQ(at.clamped(c.rows + 5), last);
    EXPECT_EQ(at.clamped(-5), 0);
    // Positions and rows map onto each other in order, each position back onto itself.
    std::int64_t previous = -1;
    const int end = at.barMaximum();
    // The set sorts the samples and drops repeated ones. With a short bar some fall outside it,
    // such as -1 when end is 0, and are skipped below.
    for (const int value : std::set<int>{0, 1, 2, end / 3, end / 2, end - 1, end}) {
      if (value < 0 || value > end) continue;
      const std::int64_t first = at.firstRowAt(value);
      EXPECT_GE(first, previous);
      EXPECT_LE(first, last);
      // Going from a position to a row and back must give the same position, even where several
      // rows share one; otherwise the bar would shift by itself.
      EXPECT_EQ(at.barValueAt(first), value);
      previous = first;
    }
    // An empty table has no last row to bring into sight, so the rest does not apply.
    if (c.rows == 0) continue;
    // Bringing a row into sight: the last row from the top, the first from the bottom; a row
    // already in sight moves nothing.
    const std::int64_t lastRow = c.rows - 1;
    // Starting from the top, the last row must end up between the first row shown and the last one
    // in sight.
    const std::int64_t shownFrom = at.showing(lastRow, 0);
    EXPECT_GE(lastRow, shownFrom);
    EXPECT_LT(lastRow, shownFrom + c.visible);
    EXPECT_EQ(at.showing(0, last), 0);
    EXPECT_EQ(at.showing(last, last), last);
    // The lowest pixel of the last row in sight, with rows 18 high. For 30 rows in sight that is
    // 29 × 18 + 17 = 539, which gives the 29th row after the first. The result is plain arithmetic
    // and is not limited to rows that exist.
    EXPECT_EQ(RowScroll::rowAt(last, static_cast<int>(c.visible - 1) * 18 + 17, 18), last + c.visible - 1);
  }
}

// The rows of a table as many records as the bench's w1.
class MillionRows : public ::testing::Test {
 protected:
  // The view gets the focus at once, since the tests drive it mostly by keys.
  MillionRows() : table(std::make_shared<CountingTable>(1'000'000, 12)), fixture(table) {
    widget.setGrid(fixture.state);
    showAt(widget, 700, 400);
    view().setFocus();
  }
  GridView& view() { return *widget.tableView(); }
  QString lastShownNumber() {
    // The last row that is wholly in sight. Its text is the record's number, one more than its
    // index, so row 999,999 reads 1000000.
    const std::int64_t row = view().firstVisibleRow() + view().scroll().visible - 1;
    return shown(view(), static_cast<int>(row), 0);
  }
  void key(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&view(), Qt::Key(key), modifiers); }

  std::shared_ptr<CountingTable> table;
  Grid fixture;
  DataGrid widget{fixture.executor};
};

TEST_F(MillionRows, ControlEndAndTheScrollBarReachTheLastRecord) {
  key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(fixture.state->selection(), 999'999);
  EXPECT_EQ(view().selectedRow(), 999'999);
  // The current column is used because Ctrl+End moves sideways as well as down; any other cell of
  // the row might be scrolled out of view.
  const QRect last = view().visualRect(999'999, view().currentColumn());
  EXPECT_TRUE(view().viewport()->rect().contains(last)) << "the last row is in sight";
  EXPECT_EQ(view().horizontalScrollBar()->value(), view().horizontalScrollBar()->maximum()) << "and the last column";
  // Header and cells scroll separately, so their offsets must agree or the titles would stand over
  // the wrong columns.
  EXPECT_EQ(view().horizontalHeader()->offset(), view().horizontalScrollBar()->value());
  saveGrab(widget, "grid-last-record");

  key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(fixture.state->selection(), 0);
  EXPECT_EQ(view().firstVisibleRow(), 0);
  EXPECT_EQ(view().horizontalScrollBar()->value(), 0);

  QScrollBar& bar = *view().verticalScrollBar();
  bar.setValue(bar.maximum());
  EXPECT_EQ(lastShownNumber(), "1000000");
  widget.grab();
  EXPECT_EQ(fixture.state->selection(), 0) << "scrolling selects nothing";

  // Dragging the bar's thumb to the bottom.
  bar.setValue(0);
  // Only the style knows where the thumb lies, and the bar's own way to fill this option is
  // protected. It is therefore filled here from the bar's public values, which must match what the
  // bar paints.
  QStyleOptionSlider option;
  option.initFrom(&bar);
  option.orientation = Qt::Vertical;
  option.minimum = bar.minimum();
  option.maximum = bar.maximum();
  option.sliderPosition = bar.value();
  option.pageStep = bar.pageStep();
  const QRect thumb = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
  QTest::mousePress(&bar, Qt::LeftButton, {}, thumb.center());
  // Fifty pixels below the bar's end, so the thumb is pushed to its limit whatever its size.
  QMouseEvent drag(QEvent::MouseMove, QPointF(thumb.center().x(), bar.height() + 50),
                   bar.mapToGlobal(QPointF(thumb.center().x(), bar.height() + 50)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&bar, &drag);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(thumb.center().x(), bar.height() - 1));
  EXPECT_EQ(lastShownNumber(), "1000000");
}

TEST_F(MillionRows, KeysMoveTheSelectedRowAndBringItIntoSight) {
  // A page is the number of rows in sight. From row 1, Page Down goes to 1 + page, Up to page, and
  // Page Up back to 0.
  const std::int64_t page = view().scroll().visible;
  struct Step {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::int64_t row;
  };
  const std::vector<Step> steps = {
      {Qt::Key_Down, {}, 0},  // no row yet: the first
      {Qt::Key_Down, {}, 1},
      {Qt::Key_PageDown, {}, 1 + page},
      {Qt::Key_Up, {}, page},
      {Qt::Key_PageUp, {}, 0},
      {Qt::Key_Up, {}, 0},  // the top holds
      {Qt::Key_End, Qt::ControlModifier, 999'999},
      {Qt::Key_Down, {}, 999'999},  // the bottom holds
      {Qt::Key_PageUp, {}, 999'999 - page},
      {Qt::Key_End, {}, 999'999 - page},  // End and Home keep the row
      {Qt::Key_Home, {}, 999'999 - page},
      {Qt::Key_Home, Qt::ControlModifier, 0},
  };
  for (const Step& step : steps) {
    key(step.key, step.modifiers);
    SCOPED_TRACE(QKeySequence(step.key | step.modifiers.toInt()).toString().toStdString());
    EXPECT_EQ(view().selectedRow(), step.row);
    EXPECT_EQ(fixture.state->selection(), step.row);
    // After each key the current cell must be wholly in sight, also where the row itself did not
    // change.
    EXPECT_TRUE(view().viewport()->rect().contains(view().visualRect(step.row, view().currentColumn())));
  }
  // Right and Left walk the columns in the order shown, Home and End to either end.
  view().horizontalHeader()->moveSection(12, 1);  // the last field shown first
  key(Qt::Key_Home);
  EXPECT_EQ(view().currentColumn(), 0);
  key(Qt::Key_Right);
  // currentColumn gives the logical column. The order on screen is now 0, 12, 1 to 11, so one step
  // right from the number column gives 12, and the last place holds 11.
  EXPECT_EQ(view().currentColumn(), 12);
  key(Qt::Key_End);
  EXPECT_EQ(view().currentColumn(), 11);
  EXPECT_EQ(view().horizontalScrollBar()->value(), view().horizontalScrollBar()->maximum());
  key(Qt::Key_Left);
  EXPECT_EQ(view().currentColumn(), 10);
}

TEST_F(MillionRows, TheWheelScrollsRowsAsTheDesktopSetsThemAndSelectsNothing) {
  const QPoint at = view().viewport()->rect().center();
  // A notch of the wheel is 120 units, and a negative angle scrolls down. The event is sent to the
  // viewport, where a real one would arrive.
  auto turn = [&](int angle) {
    QWheelEvent wheel(at, view().viewport()->mapToGlobal(at), {}, {0, angle}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(view().viewport(), &wheel);
  };
  // The number of lines comes from the desktop's setting, so it is asked for and not assumed.
  const int lines = QApplication::wheelScrollLines();
  turn(-120);
  EXPECT_EQ(view().firstVisibleRow(), lines);
  EXPECT_EQ(view().verticalScrollBar()->value(), lines);
  turn(-40);  // a touchpad's thirds of a notch add up
  turn(-40);
  turn(-40);
  EXPECT_EQ(view().firstVisibleRow(), 2 * lines);
  // Ten notches up are more than the two scrolled down, so the view must stop at the first row.
  turn(120 * 10);
  EXPECT_EQ(view().firstVisibleRow(), 0);
  EXPECT_EQ(fixture.state->selection(), std::nullopt);
}

TEST_F(MillionRows, AReloadKeepsTheSelectionAndThePlaceWithoutScrolling) {
  view().verticalScrollBar()->setValue(500'000);
  // Row 500,003 is the fourth in sight at this position, so the click needs no scrolling.
  QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, view().visualRect(500'003, 2).center());
  EXPECT_EQ(fixture.state->selection(), 500'003);
  view().verticalScrollBar()->setValue(200);  // scrolled away from the selected row
  fixture.state->refresh();
  fixture.settle();
  // The reload must neither jump to the selected row nor return to the top.
  EXPECT_EQ(view().firstVisibleRow(), 200);
  EXPECT_EQ(view().selectedRow(), 500'003);
  key(Qt::Key_Down);
  EXPECT_EQ(fixture.state->selection(), 500'004) << "the keyboard goes on from the selected row";
}

// A table of one memo column whose record 1 holds a text of a megabyte.
class LongMemoTable final : public RecordTable {
 public:
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return 3; }
  CellValue cell(std::int64_t row, std::int64_t column) const override {
    CellValue out;
    cellInto(row, column, out);
    return out;
  }
  void cellInto(std::int64_t row, std::int64_t, CellValue& out) const override {
    // Only reads of the long record count; the short ones next to it say nothing about the cost.
    if (row == 1) ++longReads;
    out.assignText(row == 1 ? "first line\n" + std::string(1 << 20, 'x') : "short");
  }
  mutable int longReads = 0;

 private:
  std::vector<ColumnInfo> columns_{{"LOG", ColumnKind::memo, ""}};
};

TEST(DataGridReading, AVeryLongTextIsDecodedOnceNotAtEveryPaint) {
  auto table = std::make_shared<LongMemoTable>();
  Grid fixture(table);
  DataGrid widget(fixture.executor);
  widget.setGrid(fixture.state);
  showAt(widget, 600, 200);
  // Runs the measuring of the memo column, which accounts for the first of the two reads counted
  // below.
  fixture.settle();
  // Repainted and asked for its text three times over; after the first decode the answers must
  // come from what the grid kept.
  for (int paint = 0; paint < 3; ++paint) {
    widget.tableView()->viewport()->repaint();
    EXPECT_EQ(shown(*widget.tableView(), 1, 1), "first line …");
  }
  EXPECT_EQ(table->longReads, 2) << "once for the width in the background, once for the first paint";
}

// MARK: Search field

TEST(SearchFieldTest, EachKeystrokeReachesTheGridAndTheModelShowsWithoutEcho) {
  Grid fixture(people());
  std::vector<std::string> writes;
  // Notes each change of the search as it happens. If the field sent a text back a second time,
  // the list would hold an extra entry.
  auto recorder =
      fixture.state->observe(GridState::Property::search, [&] { writes.push_back(fixture.state->search()); });
  SearchField field(gridSearch(fixture.state), QStringLiteral("Search records"));
  showAt(field, 240, 30);
  EXPECT_EQ(field.placeholderText(), "Search records");
  EXPECT_FALSE(field.acceptDrops());

  QTest::keyClicks(&field, "mil");
  EXPECT_EQ(writes, (std::vector<std::string>{"m", "mi", "mil"}));
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(fixture.state->search(), "mi");

  // The other direction: a search set on the grid shows in the field, and Escape then empties
  // both.
  fixture.state->setSearch("zel");
  EXPECT_EQ(field.text(), "zel");
  QTest::keyClick(&field, Qt::Key_Escape);
  EXPECT_EQ(field.text(), "");
  EXPECT_EQ(fixture.state->search(), "");

  // A reload hands the field another grid: it shows that grid's (empty) search.
  fixture.state->setSearch("old");
  Grid next(people());
  // From here the field belongs to the second grid. What is typed goes there, and the first grid
  // keeps the search it had.
  field.update(gridSearch(next.state));
  EXPECT_EQ(field.text(), "");
  QTest::keyClicks(&field, "a");
  EXPECT_EQ(next.state->search(), "a");
  EXPECT_EQ(fixture.state->search(), "old");
}

TEST(SearchFieldTest, TheClearButtonEmptiesTheGridSearch) {
  Grid fixture(people());
  SearchField field(gridSearch(fixture.state), QStringLiteral("Search records"));
  showAt(field, 240, 30);
  QTest::keyClicks(&field, "abc");
  // The clear button is the field's only tool button.
  auto* clear = field.findChild<QToolButton*>();
  ASSERT_NE(clear, nullptr);
  // It shows only an icon: a reader hears its name.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(clear)->text(QAccessible::Name), "Clear search");
  QTest::mouseClick(clear, Qt::LeftButton);
  // Lets whatever the click left waiting run before the field and the grid are looked at.
  QApplication::processEvents();
  EXPECT_EQ(field.text(), "");
  EXPECT_EQ(fixture.state->search(), "");
}

// MARK: Record inspector

class InspectorTest : public ::testing::Test {
 protected:
  InspectorTest() : fixture(people()), inspector(fixture.executor) {
    // The same rule as in the grid's tests: record 3 counts as deleted, which the inspector shows
    // as a chip.
    inspector.setGrid(fixture.state, [](std::int64_t record) { return record == 3; });
    showAt(inspector, 300, 500);
  }

  // The inspector reads a record in the background, so the selection alone shows nothing new;
  // settle() runs the read and delivers it.
  void select(std::optional<std::int64_t> record) {
    fixture.state->setSelection(record);
    fixture.settle();
  }

  Grid fixture;
  RecordInspector inspector;
};

TEST_F(InspectorTest, ShowsEveryFieldOfTheSelectedRecordInFull) {
  EXPECT_EQ(inspector.title(), std::nullopt) << "no selection: No Record Selected";
  select(0);
  EXPECT_EQ(inspector.title(), "Record 1");
  EXPECT_EQ(inspector.fieldNames(), (QStringList{"NAME", "AGE", "NOTES"}));
  // Both lines of the memo, where the grid cuts it to its first line.
  EXPECT_EQ(inspector.valueTexts(), (QStringList{"Mills", "30", "first line\nsecond line"}));
  EXPECT_FALSE(inspector.showsDeletedChip());
  saveGrab(inspector, "inspector-record");

  select(1);
  // A null value shows as a dash, so it can be told from an empty text.
  EXPECT_EQ(inspector.valueTexts().at(2), "—");
  select(3);
  // Titles count from 1, so record index 3 is Record 4.
  EXPECT_EQ(inspector.title(), "Record 4");
  EXPECT_TRUE(inspector.showsDeletedChip());
  select(std::nullopt);
  EXPECT_EQ(inspector.title(), std::nullopt);
}

TEST_F(InspectorTest, KeepsTheRecordShownUntilTheNextOneIsRead) {
  select(0);
  fixture.state->setSelection(2);
  EXPECT_EQ(inspector.title(), "Record 1") << "read off the window thread";
  // The read runs in the background and its result is taken over on the main side; only after both
  // does the title change.
  fixture.executor->runBackground();
  fixture.executor->runMain();
  EXPECT_EQ(inspector.title(), "Record 3");

  // A read overtaken by a newer selection is dropped.
  fixture.state->setSelection(0);
  // Selected before the read of record 0 has run. Whatever comes of that first read, the record
  // shown must be the one selected last.
  fixture.state->setSelection(1);
  fixture.settle();
  EXPECT_EQ(inspector.title(), "Record 2");
}

TEST(InspectorKeys, TabGoesFromValueToValueEachNamedByItsFieldAndSelectedWhole) {
  Grid fixture(people());
  // Made with new because the window takes it over as its child and deletes it.
  auto* inspector = new RecordInspector(fixture.executor);
  AfterALineEdit window(inspector);
  QLineEdit* before = window.before;
  inspector->setGrid(fixture.state);
  showAt(window.window, 300, 500);
  fixture.state->setSelection(0);
  fixture.settle();
  QApplication::processEvents();

  // What a reader hears at each stop, and what Ctrl+C there would copy.
  auto stops = [&](Qt::Key key) {
    before->setFocus(Qt::TabFocusReason);
    QStringList heard;
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(QApplication::focusWidget(), key);
      QWidget* focused = QApplication::focusWidget();
      QString stop = QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name);
      if (auto* value = qobject_cast<QTextEdit*>(focused)) {
        // A text cursor gives paragraph breaks as U+2029, so they are turned back into line feeds
        // before comparing.
        stop += ": " + value->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
      }
      heard << stop;
    }
    return heard.join(" | ").toStdString();
  };
  before->setAccessibleName(QStringLiteral("before"));
  EXPECT_EQ(stops(Qt::Key_Tab), "NAME: Mills | AGE: 30 | NOTES: first line\nsecond line | before");
  EXPECT_EQ(stops(Qt::Key_Backtab), "NOTES: first line\nsecond line | AGE: 30 | NAME: Mills | before");
  // A value left keeps no selection: only the focused one shows one.
  for (auto* value : inspector->findChildren<QTextEdit*>()) EXPECT_FALSE(value->textCursor().hasSelection());
}

TEST(InspectorLongValues, AValueOver64KiBShowsInABoundedBoxLaidOutInSlices) {
  std::string memo;
  // Adds numbered lines until there are 8 MiB, so the lines differ and a lost or repeated one
  // would be seen in the comparison at the end.
  for (int line = 0; memo.size() < 8u * 1024 * 1024; ++line) {
    memo += "Line " + std::to_string(line) + " of a very long memo that goes on and on and on\r\n";
  }
  memo += std::string(10'000, 'z');  // a last paragraph longer than a slice
  auto table = std::make_shared<MemoryTable>(
      std::vector<ColumnInfo>{{"ID", ColumnKind::integer, ""}, {"LOG", ColumnKind::memo, ""}},
      std::vector<std::vector<CellValue>>{{CellValue::ofInteger(1), text(memo)}});
  Grid fixture(table);
  RecordInspector inspector(fixture.executor);
  inspector.setGrid(fixture.state);
  showAt(inspector, 320, 600);
  fixture.state->setSelection(0);
  fixture.settle();
  QApplication::processEvents();

  // Only LOG is long enough for the bounded box; ID keeps the ordinary display.
  EXPECT_EQ(inspector.longValueFields(), std::vector<int>{1});
  auto* box = inspector.findChild<LongTextView*>();
  ASSERT_NE(box, nullptr);
  saveGrab(inspector, "inspector-long-memo");
  // The height is limited by a fixed number of lines, with 40 pixels allowed for the frame around
  // them, however long the value is.
  EXPECT_LE(box->height(), QFontMetrics(box->font()).lineSpacing() * LongTextView::visibleLines + 40);
  box->grab();
  EXPECT_GT(box->laidOutSlices(), 0);
  // At up to 2048 characters a slice, 8 MiB make more than four thousand slices. Fewer than a
  // hundred laid out means that only the part near the view was.
  EXPECT_LT(box->laidOutSlices(), 100);
  box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
  box->grab();
  QApplication::processEvents();
  // Laying out the end can change the total height and with it the bar's maximum, so the jump to
  // the end is made a second time.
  box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
  box->grab();
  EXPECT_LT(box->laidOutSlices(), 400);
  box->selectAll();
  // The selection must give back the memo exactly, its carriage returns included, although most of
  // it was never laid out.
  EXPECT_EQ(box->selectedText().toStdString(), memo);
}

TEST(SlicedTextTest, GathersWholeLinesAndCutsLongOnesAtABlankNearTheEnd) {
  // The blank at index 2000 lies shortly before the limit of 2048, so the cut falls right after it
  // and the first part has 2001 characters.
  const QString blank = QString(2000, QLatin1Char('a')) + QStringLiteral(" ") + QString(2000, QLatin1Char('b'));
  // There is no blank to cut at, so this one is cut at the limit itself: 2048, 2048 and the
  // remaining 904.
  const QString solid(5000, QLatin1Char('c'));
  const QString head = QStringLiteral("one\r\ntwo\n\nthree");
  const auto sliced = SlicedText::make(head + QStringLiteral("\u2028") + blank + "\n" + solid);
  std::vector<QString> slices;
  // The break between two slices belongs to neither of them: U+2028 after head and the line feed
  // before solid appear in no slice.
  for (std::size_t i = 0; i < sliced->slices.size(); ++i) slices.push_back(sliced->slice(i).toString());
  const std::vector<QString> expected = {
      head, blank.left(2001), blank.mid(2001), solid.left(2048), solid.mid(2048, 2048), solid.mid(4096)};
  EXPECT_EQ(slices, expected);
  // Four lines, as the empty one between "two" and "three" counts.
  EXPECT_EQ(sliced->slices[0].lines, 4);
  // The layout text has as many characters as the slice. A carriage return with its line feed
  // becomes U+2028 and a blank of no width, and a single line feed becomes U+2028, so positions in
  // one are positions in the other.
  EXPECT_EQ(sliced->layoutText(0), QStringLiteral("one\u2028\u200Btwo\u2028\u2028three"));
}

// MARK: Inspector column

TEST(InspectorColumnTest, FollowsTheFlagBothWays) {
  bool shownFlag = true;
  std::vector<std::function<void()>> listeners;
  // A binding made by hand: it reads the flag, sets it and tells the listeners, and takes in new
  // listeners. It works on the two variables above by reference, so they are declared before the
  // column and outlive it.
  Binding<bool> binding{[&] { return shownFlag; },
                        [&](bool value) {
                          shownFlag = value;
                          for (auto& l : listeners) l();
                        },
                        [&](std::function<void()> changed) {
                          listeners.push_back(std::move(changed));
                          // An empty subscription, so nothing here ever takes a listener out of
                          // the list again.
                          return Subscription();
                        }};
  auto* content = new QWidget;
  auto* inspector = new QWidget;
  InspectorColumn column(content, inspector, binding);
  showAt(column, 1000, 400);
  EXPECT_TRUE(column.isInspectorShown());
  EXPECT_EQ(column.sizes().at(1), InspectorColumn::idealWidth);

  binding.set(false);
  EXPECT_FALSE(column.isInspectorShown());
  binding.set(true);
  EXPECT_TRUE(column.isInspectorShown());
  // Shown again, the column must come back at its ideal width and not at the zero it had while
  // hidden.
  EXPECT_EQ(column.sizes().at(1), InspectorColumn::idealWidth);

  // Dragging the divider to the window's edge shuts the column and clears the flag.
  QSplitterHandle* handle = column.handle(1);
  const QPoint start = handle->rect().center();
  // The drag goes 400 pixels to the right, and the move must say that the left button is held for
  // the handle to follow it.
  QTest::mousePress(handle, Qt::LeftButton, {}, start);
  QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(400, 0)), handle->mapToGlobal(start + QPoint(400, 0)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &move);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(400, 0));
  // The drag changed the column first, so this proves the way back: the column writes to the flag
  // through the binding.
  EXPECT_FALSE(shownFlag);
  EXPECT_FALSE(column.isInspectorShown());
}

}  // namespace
}  // namespace vx::views
