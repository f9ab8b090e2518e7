// The main window, its file list and the file detail, acted on as a user would, over a real
// model on its manual executor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Platform/Workspace.h"
#include "Vellumrix/Views/CodePageMenu.h"
#include "Vellumrix/Views/ContentUnavailableView.h"
#include "Vellumrix/Views/DataGrid.h"
#include "Vellumrix/Views/DetailColumn.h"
#include "Vellumrix/Views/FileDetail.h"
#include "Vellumrix/Views/FileList.h"
#include "Vellumrix/Views/GanttView.h"
#include "Vellumrix/Views/InfoView.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/MainView.h"
#include "Vellumrix/Views/Parts.h"
#include "Vellumrix/Views/PlanFileView.h"
#include "Vellumrix/Views/ProgressView.h"
#include "Vellumrix/Views/RecordInspector.h"
#include "Vellumrix/Views/SearchField.h"
#include "Vellumrix/Views/StartView.h"
#include "Vellumrix/Views/TableFileView.h"
#include "Vellumrix/Views/WindowOpening.h"
#include "support/ViewTesting.h"

using namespace vx;
using namespace vx::views;
namespace fs = std::filesystem;

namespace {

// NAME and CITY, records NAME0…; every `deletedEvery`th record deleted (0: none).
std::string peopleTable(int count, int deletedEvery = 0) {
  std::vector<std::vector<std::string>> records;
  for (int i = 0; i < count; ++i) {
    // The modulo test marks the last of each group: with count 10 and deletedEvery 3 the indexes
    // 2, 5 and 8 get the leading star, which leaves the 7 records that the list tests expect. With
    // deletedEvery 1 the remainder is 0 for each index, so the whole table counts as deleted. The
    // check for deletedEvery > 0 has to come first, because a modulo by zero is undefined.
    const std::string name = "NAME" + std::to_string(i);
    records.push_back({deletedEvery > 0 && i % deletedEvery == deletedEvery - 1 ? "*" + name : name, "CITY"});
  }
  return vx::testing::dbfBytes({{"NAME", 'C', 10}, {"CITY", 'C', 10}}, records);
}

// Eight leading bytes and 504 zero bytes make 512 in all. That is enough for the model to name the
// kind of file but not to show a plan, so files with these bytes end up as a card under
// "Recognised". The zeros need the count constructor, since a literal would end at its first zero
// byte.
const std::string mppStub = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');

// A table whose record length is shorter than its fields and whose size fits no length.
std::string damagedTable() {
  // The cut keeps the 32-byte header, two field descriptors of 32 bytes, the terminator byte and 5
  // bytes of data, 102 bytes together. A true record takes 1 + 10 + 10 = 21 bytes, so the 5 left
  // over are no whole number of records at that length, nor at the 4 written below.
  std::string bytes = peopleTable(3).substr(0, 32 + 2 * 32 + 1 + 5);
  // Bytes 10 and 11 hold the record length, low byte first, so this pair reads as 4.
  bytes[10] = 4;
  bytes[11] = 0;
  return bytes;
}

// The lines go in as raw bytes, so a caller can pass comments, foreign hosts and percent escapes
// exactly as a drag source would send them. The caller owns the result; the drop tests hold it in
// a unique_ptr that outlives the events pointing at it.
QMimeData* uriList(const QByteArray& lines) {
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/uri-list"), lines);
  return data;
}

// Holds one main window over a model whose work runs only when the executor is told to. A test can
// therefore stop between two jobs and look at a half-finished state, or call settle() to let
// everything run out. The usual order is show(), then open(), then checks on the list, the title
// and the detail. The window refers to the harness's model and must be gone before the harness is.
class MainWindow : public ::testing::Test {
 protected:
  // The fake stands in for the desktop, so "Show in File Manager" ends up in workspace->revealed
  // instead of starting a program.
  void SetUp() override { platform::Workspace::install(workspace); }
  void TearDown() override {
    // The window goes first, while the model and the fake workspace it was built over are still
    // there. The installed workspace is shared by the whole process, so a real one is put back for
    // whichever test runs next.
    view.reset();
    platform::Workspace::install(std::make_shared<platform::QtWorkspace>());
  }

  fs::path file(const std::string& name, const std::string& bytes) {
    const fs::path path = folder / name;
    vx::testing::writeFile(path, bytes);
    return path;
  }
  // Read straight from the source tree, so tests must treat it as read-only; those that need a
  // broken plan change a copy of its text and write that to the temporary folder.
  fs::path plan() const { return fs::path(VX_SOURCE_DIR) / "VellumrixKit/tests/data/plan/office-move.xml"; }

  MainView& show() {
    // A second call replaces the window but leaves the model alone, so open files and the
    // selection carry over.
    view = std::make_unique<MainView>(*harness.model);
    view->resize(1000, 660);
    view->show();
    QApplication::processEvents();
    return *view;
  }
  // Lets the model finish everything, then the window catch up.
  void settle() {
    // One round isn't enough: a finished job can post events to the window, and handling those can
    // queue new jobs. Taking turns three times lets such chains run out before anything is
    // checked.
    for (int i = 0; i < 3; ++i) {
      harness.executor->settle();
      QApplication::processEvents();
    }
  }
  // After this the last of the paths is the selected file, which many tests rely on. A test that
  // needs to see a file still loading calls the model's open() itself and runs the executor step
  // by step.
  void open(std::vector<fs::path> paths) {
    harness.model->open(std::move(paths));
    settle();
  }

  FileList& list() const { return *view->fileList(); }
  FileListModel& rows() const { return *list().rows(); }
  // The list as shown: "# Header" for a section, else "name | status | symbol".
  std::vector<std::string> shownRows() const {
    // One entry per row of the list model, headers included, so a position in this vector is also
    // a row number. The cursor key test uses that to click on a header it found by its text.
    std::vector<std::string> shown;
    for (int row = 0; row < rows().rowCount(); ++row) {
      const QModelIndex index = rows().index(row);
      const std::string text = index.data(Qt::DisplayRole).toString().toStdString();
      if (index.data(FileListModel::headerRole).toBool()) {
        shown.push_back("# " + text);
      } else {
        shown.push_back(text + " | " + index.data(FileListModel::statusRole).toString().toStdString() + " | " +
                        index.data(FileListModel::symbolRole).toString().toStdString());
      }
    }
    return shown;
  }
  // The result counts section headers too, so it is a row of the list and not an index into the
  // model's files. With a.dbf as the first file under "Open" it gives 1, not 0. Headers have no
  // file and are passed over, and -1 means that no file shows that name.
  int rowNamed(const QString& name) const {
    for (int row = 0; row < rows().rowCount(); ++row) {
      if (rows().fileAt(row) && rows().index(row).data().toString() == name) return row;
    }
    return -1;
  }
  void click(int row) {
    QListView* listView = list().listView();
    // visualRect() answers in the viewport's coordinates, so the click has to go to the viewport
    // and not to the list view around it.
    QTest::mouseClick(listView->viewport(), Qt::LeftButton, {}, listView->visualRect(rows().index(row)).center());
    settle();
  }
  std::string selectedName() const {
    // With nothing selected the result is the empty string, so a comparison with a file name fails
    // cleanly instead of reading through a null pointer.
    auto file = harness.model->selectedFile();
    return file ? fileNameText(file->url()) : "";
  }
  // Taken from the native window, because QWidget::windowTitle() returns the text as it was set,
  // before Qt deals with a "[*]" placeholder in it. The handle exists once the window has been
  // shown, so show() must come first.
  QString shownTitle() const { return view->windowHandle()->title(); }
  // Null while the start view is up, since the detail is then no FileDetail. Helpers that go on to
  // content() without a check need a selected file.
  FileDetail* fileDetail() const { return qobject_cast<FileDetail*>(view->detail()); }
  QStringList exportItems() const {
    QStringList items;
    // Separators are kept as a dash, so the position of an item in this list is also its index in
    // the menu's actions().
    for (QAction* action : view->exportMenu()->actions()) items << (action->isSeparator() ? "—" : action->text());
    return items;
  }

  // Members are destroyed in reverse order, so the window, declared last, would go before the
  // model in the harness even without TearDown().
  vx::testing::AppHarness harness;
  vx::testing::TempFolder folder;
  std::shared_ptr<platform::FakeWorkspace> workspace = std::make_shared<platform::FakeWorkspace>();
  std::unique_ptr<MainView> view;
};

}  // namespace

TEST_F(MainWindow, TitleSubtitleToolbarAndDetailFollowTheSelectedFile) {
  show();
  struct State {
    std::string name;
    QString title, subtitle;
    bool exportEnabled, detailsEnabled;
    QString detailClass;
  };
  auto expectState = [&](const State& s) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(shownTitle(), s.title);
    EXPECT_EQ(view->subtitle()->text(), s.subtitle);
    EXPECT_TRUE(view->openAction()->isEnabled());
    EXPECT_EQ(view->exportButton()->isEnabled(), s.exportEnabled);
    EXPECT_EQ(view->recordDetailsAction()->isEnabled(), s.detailsEnabled);
    // With a file selected the interesting widget sits inside the FileDetail; without one the
    // detail itself is the start view. The class name from the meta-object carries the namespace,
    // hence the full names in the expected states.
    QWidget* content = fileDetail() ? fileDetail()->content() : view->detail();
    EXPECT_EQ(QString(content->metaObject()->className()), s.detailClass);
  };
  expectState({"none", "Vellumrix", "", false, false, "vx::views::StartView"});

  const fs::path table = file("people.dbf", peopleTable(10, 3));
  // Run by hand instead of through open(): one background job and one main job settle whether the
  // path is a folder and put the file in the list, while its read is still waiting. That gap is
  // the only time the progress view and "Unknown file" can be seen.
  harness.model->open({table});
  harness.executor->runBackground();  // whether it is a folder
  harness.executor->runMain();
  QApplication::processEvents();
  expectState({"loading", "people.dbf", "Unknown file", false, false, "vx::views::ProgressView"});
  EXPECT_EQ(qobject_cast<ProgressView*>(fileDetail()->content())->text(), QStringLiteral("Reading people.dbf…"));
  settle();
  expectState({"table", "people.dbf", "dBase III table", true, true, "vx::views::TableFileView"});
  EXPECT_EQ(exportItems(), QStringList({"Excel Workbook (.xlsx)…", "CSV Text (.csv)…", "SQLite Database (.sqlite)…"}));

  // The answer of the save panel must be in place before the menu item asks for it. Index 1 is the
  // CSV item, as the list checked just above shows.
  harness.panels->saveAnswer = folder / "out.csv";
  view->exportMenu()->actions()[1]->trigger();
  // The export has been queued but the executor hasn't run it, so the window can be seen busy:
  // Export is disabled while Record Details stays available.
  ASSERT_TRUE(harness.model->exporting());
  QApplication::processEvents();
  expectState({"exporting", "people.dbf", "dBase III table", false, true, "vx::views::TableFileView"});
  settle();
  EXPECT_TRUE(fs::exists(folder / "out.csv"));

  open({plan()});
  expectState({"plan", "office-move.xml", "Microsoft Project XML", true, true, "vx::views::PlanFileView"});
  EXPECT_EQ(exportItems(), QStringList({"Excel Workbook (.xlsx)…", "CSV Text (.csv)…", "SQLite Database (.sqlite)…",
                                        "—", "Gantt Chart as PDF…"}));
  open({file("Schedule.mpp", mppStub)});
  expectState({"card", "Schedule.mpp", "Microsoft Project plan (.mpp)", false, false, "vx::views::InfoView"});
  open({file("broken.dbf", damagedTable())});
  expectState({"failed", "broken.dbf", "dBase III table", false, false, "vx::views::ContentUnavailableView"});

  // The damaged file selected until here has Record Details disabled, so a readable table is
  // chosen first. The flag is read beforehand and compared with its opposite, which makes the
  // check independent of the inspector's starting state.
  const bool inspector = harness.model->showInspector();
  click(rowNamed("people.dbf"));
  view->recordDetailsAction()->trigger();
  EXPECT_EQ(harness.model->showInspector(), !inspector);
}

TEST_F(MainWindow, TheListShowsSectionsSymbolsAndStatusLines) {
  show();
  // With no files open the list column shows its placeholder; further down, with files, the same
  // call must give the list view instead.
  EXPECT_EQ(list().currentView(), list().findChild<ContentUnavailableView*>());
  open({file("people.dbf", peopleTable(10, 3)), plan(), file("broken.dbf", damagedTable())});
  // Stepped by hand so that the plan stub is caught in the list before its contents are known. It
  // is then the fourth file under "Open", and moves to its own section once settle() has let the
  // read finish.
  harness.model->open({file("Schedule.mpp", mppStub)});
  harness.executor->runBackground();  // whether it is a folder
  harness.executor->runMain();
  QApplication::processEvents();
  // Still being read: under Open, of no known kind yet.
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"# Open", "people.dbf | 7 records · dBase III | tablecells",
                                                   "office-move.xml | 3 tasks · Project XML | chart.bar.doc.horizontal",
                                                   "broken.dbf | Couldn’t be read | tablecells",
                                                   "Schedule.mpp | Reading… | questionmark.square.dashed"}));
  settle();
  EXPECT_EQ(shownRows(), (std::vector<std::string>{
                             "# Open", "people.dbf | 7 records · dBase III | tablecells",
                             "office-move.xml | 3 tasks · Project XML | chart.bar.doc.horizontal",
                             "broken.dbf | Couldn’t be read | tablecells", "# Recognised",
                             "Schedule.mpp | Recognised · Microsoft Project plan (.mpp) | chart.bar.doc.horizontal"}));
  // It moved, and is still the one selected.
  const QModelIndexList selected = list().listView()->selectionModel()->selectedIndexes();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.front().data().toString(), QStringLiteral("Schedule.mpp"));
  EXPECT_EQ(list().currentView(), list().listView());
  // Row 0 is the "Open" header, which must never become the current choice.
  EXPECT_FALSE(rows().flags(rows().index(0)) & Qt::ItemIsSelectable);
  // A count of one is singular; none is plural.
  open({file("one.dbf", peopleTable(1)), file("none.dbf", peopleTable(2, 1)),
        file("one.xml",
             "<Project xmlns=\"http://schemas.microsoft.com/project\"><Tasks><Task><UID>1</UID>"
             "<ID>1</ID><Name>Move</Name></Task></Tasks></Project>")});
  const std::vector<std::string> shown = shownRows();
  // Rows 0 to 3 are the header and the three earlier files, so the new ones stand at 4, 5 and 6,
  // ahead of the "Recognised" header. Both records of none.dbf are deleted, which is how it comes
  // to 0 records.
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 4, shown.begin() + 7),
            (std::vector<std::string>{"one.dbf | 1 record · dBase III | tablecells",
                                      "none.dbf | 0 records · dBase III | tablecells",
                                      "one.xml | 1 task · Project XML | chart.bar.doc.horizontal"}));
}

// The list follows each file as it comes, loads (in any order) and goes, row by row: the
// sections keep opening order, a card moves to "Recognised", the user's row stays selected.
TEST_F(MainWindow, TheListKeepsItsSectionsInOrderAsManyFilesComeLoadAndGo) {
  show();
  std::vector<fs::path> paths;
  // Both lists start with their header, so index 0 is the header and index 1 the first file. The
  // erasures at the end count on that.
  std::vector<std::string> opened = {"# Open"}, recognised = {"# Recognised"};
  for (int i = 0; i < 60; ++i) {
    const std::string name = std::to_string(100 + i);
    // Of each three files the middle one is a plan stub: 101, 104 and so on up to 158. That makes
    // 20 stubs spread among 40 tables, so many rows have to leave the middle of the first section.
    // The last file, 159, has i = 59 with remainder 2 and is a table.
    if (i % 3 == 1) {
      paths.push_back(file(name + ".mpp", mppStub));
      recognised.push_back(name + ".mpp");
    } else {
      paths.push_back(file(name + ".dbf", peopleTable(1)));
      opened.push_back(name + ".dbf");
    }
  }
  const auto names = [&] {
    std::vector<std::string> shown;
    // Cuts the status and the symbol off each row. A header has no " |", so find() gives npos and
    // substr() keeps the whole text.
    for (const std::string& row : shownRows()) shown.push_back(row.substr(0, row.find(" |")));
    return shown;
  };
  // Built anew at each call from the two captured lists, so later changes to them show up in the
  // next comparison.
  const auto expected = [&] {
    std::vector<std::string> rows = opened;
    rows.insert(rows.end(), recognised.begin(), recognised.end());
    return rows;
  };
  harness.model->open(paths);
  // Each path is asked whether it is a folder, the newest job each time, so no read runs yet.
  for (std::size_t turn = 0; turn < paths.size(); ++turn) {
    harness.executor->runNewestBackground();
    harness.executor->runMain();
    QApplication::processEvents();
  }
  ASSERT_EQ(harness.model->files().size(), paths.size());
  // The reads end newest first.
  while (harness.executor->runNewestBackground()) {
    harness.executor->runMain();
    QApplication::processEvents();
  }
  settle();
  EXPECT_EQ(names(), expected());
  // The last path opened is selected although its read was the first to end: the selection follows
  // the opening order, not the order in which files finish.
  EXPECT_EQ(selectedName(), "159.dbf");
  EXPECT_EQ(list().listView()->currentIndex().row(), rowNamed("159.dbf"));

  click(rowNamed("103.dbf"));
  open({file("late.mpp", mppStub), file("late.dbf", peopleTable(1))});
  opened.push_back("late.dbf");
  recognised.push_back("late.mpp");
  EXPECT_EQ(names(), expected());
  EXPECT_EQ(selectedName(), "late.dbf");

  click(rowNamed("103.dbf"));
  // The higher index is closed first. Closing index 0 first would shift the rest down, and index 1
  // would then be 102.dbf.
  harness.model->close(harness.model->files()[1]);  // 101.mpp
  harness.model->close(harness.model->files()[0]);  // 100.dbf
  settle();
  opened.erase(opened.begin() + 1);
  recognised.erase(recognised.begin() + 1);
  EXPECT_EQ(names(), expected());
  EXPECT_EQ(selectedName(), "103.dbf");
  EXPECT_EQ(list().listView()->currentIndex().row(), rowNamed("103.dbf"));
}

TEST_F(MainWindow, AtEveryWidthTheTableHeaderShowsItsCardsChipsAndSearchWhole) {
  // A dBase III table with its memo file, read in DOS Central Europe (852) as its header says.
  vx::testing::TableSpec spec;
  spec.version = 0x83;
  spec.languageDriver = 0x64;
  spec.fields = {{"NAME", 'C', 20}, {"NOTES", 'M', 10}};
  // The memo image comes first because the record has to name the block where its memo begins, as
  // text in the NOTES field.
  const vx::testing::MemoImage memo = vx::testing::dbt3File({"Quay wall repaired.\x1A\x1A"});
  spec.records = {spec.record({"Harbour works", std::to_string(memo.blocks[0])})};
  // Written before the table is opened, beside it and with the same stem, so the table finds its
  // memo and the header shows no banner about a missing one.
  file("LEDGER.DBT", memo.bytes);
  show();
  open({file("LEDGER.DBF", spec.bytes())});
  const auto whole = [](const QWidget* w) { return w->width() >= w->sizeHint().width(); };
  // The first pass sees the code page taken from the file; the reload at the end of the pass sets
  // 866, and the second pass sees it as the user's choice. The reload makes a new table view, so
  // the widgets are looked up afresh in the loop instead of being kept.
  for (const char* label : {"852 · from the file · Change", "866 · your choice · Change"}) {
    for (bool inspector : {true, false}) {
      harness.model->setShowInspector(inspector);
      for (int width : {760, 1000, 1440}) {
        SCOPED_TRACE(std::string(label) + (inspector ? ", inspector, " : ", no inspector, ") + std::to_string(width));
        view->resize(width, 660);
        // Several turns, because laying out after a resize can post further layout requests, and
        // the positions are final only after those have been handled.
        for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
        auto* table = qobject_cast<TableFileView*>(fileDetail()->content());
        ASSERT_NE(table, nullptr);
        QWidget* grid = table->grid();
        const QRect gridArea(grid->mapTo(view.get(), QPoint(0, 0)), grid->size());
        // What the header shows must stand inside the detail, above the grid.
        QWidget* column = grid->parentWidget()->parentWidget();
        const auto shown = [&](const QWidget* w) {
          const QRect area(w->mapTo(view.get(), QPoint(0, 0)), w->size());
          const QRect inside(column->mapTo(view.get(), QPoint(0, 0)), column->size());
          // QRect::bottom() is the last pixel inside the rectangle. A widget from y 60 with height
          // 40 ends at 99 and passes above a grid that starts at 100, while one pixel more would
          // fail.
          return w->isVisible() && inside.contains(area) && area.bottom() < gridArea.top();
        };
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(shown(table->card(i))) << table->card(i)->title().toStdString();
        QStringList chips;
        for (Chip* chip : table->findChildren<Chip*>()) {
          if (!chip->isVisible()) continue;  // the inspector's "Deleted"
          chips << chip->text();
          EXPECT_TRUE(shown(chip) && whole(chip)) << chip->text().toStdString();
        }
        EXPECT_EQ(chips, QStringList({"dBase III", "Memo fields", "Read-only"}));
        SearchField* search = table->searchField();
        EXPECT_TRUE(shown(search));
        EXPECT_GE(search->width(), search->minimumWidth());
        auto* menu = table->findChild<CodePageMenu*>();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->text(), QString::fromUtf8(label));
        EXPECT_TRUE(shown(menu));
        // The size hint less the width of the text is what the button needs around its label. If
        // the hint were 230 for a text of 200, that would be 30, and a button 180 wide would have
        // 150 left for its label. labelFitting() is asked for the label that goes into that room.
        const QString shownLabel = menu->labelFitting(
            menu->width() - (menu->sizeHint().width() - menu->fontMetrics().horizontalAdvance(menu->text())));
        // A narrow window may shorten the label, but the page number at its start and "Change" at
        // its end must survive. section() with a space as separator takes the first word, 852 or
        // 866.
        EXPECT_TRUE(shownLabel.startsWith(QString::fromUtf8(label).section(QStringLiteral(" "), 0, 0)) &&
                    shownLabel.endsWith(QStringLiteral("Change")))
            << shownLabel.toStdString();
        if (width >= 1000) {
          EXPECT_TRUE(whole(menu)) << "the whole label at the default size and wider";
          EXPECT_EQ(shownLabel, menu->text());
          EXPECT_FALSE(table->card(4)->valueLabel()->isElided());
        }
      }
    }
    harness.model->reload(harness.model->selectedFile(), 866);
    settle();
  }
}

// At the window's least, default and a wide size, Record Details shown: whatever of the header
// the height can't hold, its scrolling brings into sight, and the content keeps five rows.
class SmallWindow : public MainWindow {
 protected:
  struct Size {
    int width, height;
  };
  // The first entry is the tightest and is used again for the Tab check. The last is the only one
  // wide enough for expectWholeWhenWide() to test anything.
  static constexpr Size sizes[] = {{760, 532}, {760, 660}, {1000, 660}};

  void resize(Size size) {
    view->resize(size.width, size.height);
    for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
  }
  DetailColumn& column() const {
    // Looked up at each call, since opening or reloading a file replaces the content view and a
    // kept pointer would dangle. A fatal ASSERT isn't possible here, because gtest allows it only
    // in functions that return void.
    auto* column = fileDetail()->content()->findChild<DetailColumn*>();
    EXPECT_NE(column, nullptr);
    return *column;
  }
  // Whether the widget stands whole in the header's visible part, once scrolled to if need be.
  bool reachable(QWidget* w) const {
    QScrollArea& scroll = *column().headerScroll();
    // Scrolled as little as brings it whole into sight, as a user would.
    QScrollBar& bar = *scroll.verticalScrollBar();
    // The position is measured in the scrolled widget, so it doesn't change with the bar. With a
    // room of 200, the bar at 0 and a widget 40 high at 250, the second adjustment sets the bar to
    // 250 + 40 - 200 = 90, and the widget then fills the last 40 pixels in sight. A widget taller
    // than the room can't pass. The bar stays where it was moved.
    const int top = w->mapTo(scroll.widget(), QPoint(0, 0)).y();
    const int room = scroll.viewport()->height();
    if (top < bar.value()) bar.setValue(top);
    if (top + w->height() > bar.value() + room) bar.setValue(top + w->height() - room);
    QApplication::processEvents();
    const QRect area(w->mapTo(scroll.viewport(), QPoint(0, 0)), w->size());
    return w->isVisible() && scroll.viewport()->rect().contains(area);
  }
  // The content below the header, and the rows it shows whole.
  void expectRows(QAbstractScrollArea& rows, int rowHeight, int headerHeight) {
    const QRect inColumn(rows.mapTo(&column(), QPoint(0, 0)), rows.size());
    EXPECT_TRUE(column().rect().contains(inColumn));
    EXPECT_GE(inColumn.top(), column().headerScroll()->geometry().bottom());
    // Integer division counts whole rows only. The chart, with rows of 26 under a header of 30,
    // therefore needs a viewport at least 30 + 5 * 26 = 160 high. Callers with a grid pass 0 for
    // the header.
    EXPECT_GE((rows.viewport()->height() - headerHeight) / rowHeight, 5) << rows.viewport()->height();
  }
  // The header whole, unscrolled, where it fits.
  void expectWholeWhenWide(Size size) {
    // Below 1000 the header is allowed to scroll, so there is nothing to demand of it here.
    if (size.width < 1000) return;
    EXPECT_FALSE(column().headerScrolls());
    EXPECT_FALSE(column().headerScroll()->verticalScrollBar()->isVisible());
    QWidget* header = column().header();
    EXPECT_GE(header->height(), header->heightForWidth(header->width()));
    EXPECT_EQ(header->mapTo(&column(), QPoint(0, 0)).y(), 0);
  }
};

TEST_F(SmallWindow, ADamagedTablesCardsCodePageMenuAndBannersStayWithinReachAboveFiveRows) {
  // dBase III, cut short (5 records promised, 2 there), its memo file missing: two banners.
  vx::testing::TableSpec spec;
  spec.version = 0x83;
  // The header promises 5 records while two follow, which gives the first banner. The missing memo
  // file gives the second, the one with a button that the checks below reach through index 1.
  spec.recordCount = 5;
  spec.fields = {{"NAME", 'C', 20}, {"NOTES", 'M', 10}};
  spec.records = {spec.record({"Harbour works", "1"}), spec.record({"Mill lease", "2"})};
  show();
  harness.model->setShowInspector(true);
  open({file("LEDGER.DBF", spec.bytes())});
  auto* table = qobject_cast<TableFileView*>(fileDetail()->content());
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->banners().size(), 2u);
  for (Size size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " × " + std::to_string(size.height));
    resize(size);
    EXPECT_TRUE(table->inspectorColumn()->isInspectorShown());
    // Each reachable() call may move the header's bar, and the next starts from wherever that left
    // it; the checks don't depend on their order.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(reachable(table->card(i))) << table->card(i)->title().toStdString();
    EXPECT_TRUE(reachable(table->findChild<CodePageMenu*>()));
    for (Banner* banner : table->banners()) {
      EXPECT_TRUE(reachable(banner)) << banner->text().toStdString();
      EXPECT_GE(banner->height(), banner->heightForWidth(banner->width())) << "every line of its text";
    }
    EXPECT_TRUE(reachable(table->banners()[1]->button()));
    EXPECT_TRUE(reachable(table->searchField()));
    GridView& rows = *table->grid()->tableView();
    expectRows(rows, rows.rowHeight(), 0);
    expectWholeWhenWide(size);
    vx::testing::saveGrab(*view, QStringLiteral("table-damaged-%1x%2").arg(size.width).arg(size.height));
  }
  // From the search field at the top, Tab reaches the memo banner's button and scrolls it into sight.
  resize(sizes[0]);
  // Put back to the top first, so that a value above 0 afterwards can come only from the focus
  // moving. The window is activated because QApplication::focusWidget() reports the focus of the
  // active window.
  QScrollArea& scroll = *column().headerScroll();
  scroll.verticalScrollBar()->setValue(0);
  view->activateWindow();
  table->searchField()->setFocus();
  QPushButton* button = table->banners()[1]->button();
  // The limit of 12 presses ends the loop should Tab never reach the button; the assertion after
  // it then tells the two outcomes apart.
  for (int press = 0; press < 12 && QApplication::focusWidget() != button; ++press) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  ASSERT_EQ(QApplication::focusWidget(), button);
  QApplication::processEvents();
  EXPECT_GT(scroll.verticalScrollBar()->value(), 0);
  EXPECT_TRUE(
      scroll.viewport()->rect().contains(QRect(button->mapTo(scroll.viewport(), QPoint(0, 0)), button->size())));
}

TEST_F(SmallWindow, APlanWithANoteKeepsItsHeaderWithinReachAboveFiveRowsOfEitherView) {
  // The plan broken off in the middle of its third task.
  std::string xml = vx::testing::readFile(plan());
  std::size_t at = 0;
  // Each search starts one past the last hit, so three rounds end at the third task. "<Task>"
  // doesn't match the enclosing "<Tasks>", because the closing bracket is part of the pattern. The
  // text is then cut 40 characters after that point, inside the task.
  for (int task = 0; task < 3; ++task) at = xml.find("<Task>", at + 1);
  show();
  harness.model->setShowInspector(true);
  open({file("Move.xml", xml.substr(0, at + 40))});
  auto* planView = qobject_cast<PlanFileView*>(fileDetail()->content());
  ASSERT_NE(planView, nullptr);
  ASSERT_EQ(planView->banners().size(), 1u);
  for (PlanDocument::Tab tab : {PlanDocument::Tab::gantt, PlanDocument::Tab::tasks}) {
    // The view is chosen once, then resized through the sizes, so a change of size also has to
    // keep the chosen view in place.
    QTest::mouseClick(planView->tabButton(tab), Qt::LeftButton);
    for (Size size : sizes) {
      SCOPED_TRACE(std::to_string(size.width) + " × " + std::to_string(size.height));
      resize(size);
      for (int i = 0; i < 5; ++i) EXPECT_TRUE(reachable(planView->card(i))) << i;
      EXPECT_TRUE(reachable(planView->banners()[0]));
      EXPECT_TRUE(reachable(planView->picker()));
      if (tab == PlanDocument::Tab::gantt) {
        // 26 and 30 are the heights of the chart's rows and of its own header, which is drawn
        // inside its viewport and must be taken off.
        expectRows(*planView->chart(), 26, 30);
      } else {
        GridView& rows = *planView->grid()->tableView();
        expectRows(rows, rows.rowHeight(), 0);
      }
      expectWholeWhenWide(size);
      vx::testing::saveGrab(*view, QStringLiteral("plan-note-%1-%2x%3")
                                       .arg(tab == PlanDocument::Tab::gantt ? "chart" : "tasks")
                                       .arg(size.width)
                                       .arg(size.height));
    }
  }
}

// The header panels of the table and the plan views through the window's widths, from its least
// to 2560 and back, at its least, default and a tall height, and opened afresh at some of them:
// whatever the width and however it came, the panel is as tall as its rows at that width where
// that fits, and scrolls, with its bar, where it doesn't.
class HeaderPanel : public SmallWindow {
 protected:
  // One kind of content to try. The banner count is asserted after opening, so a case that fails
  // to bring its banners stops the test instead of passing for the wrong reason.
  struct Case {
    const char* what;
    std::string name, bytes;
    std::optional<PlanDocument::Tab> tab;  // a plan's, shown
    std::size_t banners;
  };

  // A dBase III table with a memo field whose memo file is missing: its header promises
  // `promised` records and two are there.
  static std::string ledger(std::int64_t promised) {
    vx::testing::TableSpec spec;
    spec.version = 0x83;
    // With 2 promised the count is right and just the memo banner shows; with 5 the table is also
    // cut short, which adds the second.
    spec.recordCount = promised;
    spec.fields = {{"NAME", 'C', 20}, {"NOTES", 'M', 10}};
    spec.records = {spec.record({"Harbour works", "1"}), spec.record({"Mill lease", "2"})};
    return spec.bytes();
  }
  // The office move with a task that has no UID, broken off in the middle of its third task.
  std::string damagedPlan() const {
    std::string xml = vx::testing::readFile(plan());
    // The 7 is the length of "<Tasks>", so the task without a UID becomes the first in the list.
    // That is why the search below runs four rounds: the fourth hit is the third task of the
    // untouched plan.
    xml.insert(xml.find("<Tasks>") + 7, "<Task><Name>No UID</Name></Task>");
    std::size_t at = 0;
    for (int task = 0; task < 4; ++task) at = xml.find("<Task>", at + 1);
    return xml.substr(0, at + 40);
  }
  std::vector<Case> cases() const {
    using Tab = PlanDocument::Tab;
    const std::string move = vx::testing::readFile(plan());
    // Cases that share a file name also share its bytes, so the second finds its file already open
    // and differs just by the tab that is clicked.
    return {{"table, no banner", "people.dbf", peopleTable(30), std::nullopt, 0},
            {"table, one banner", "memo.dbf", ledger(2), std::nullopt, 1},
            {"table, two banners", "ledger.dbf", ledger(5), std::nullopt, 2},
            {"plan, chart, no note", "move.xml", move, Tab::gantt, 0},
            {"plan, task table, no note", "move.xml", move, Tab::tasks, 0},
            {"plan, chart, two notes", "broken.xml", damagedPlan(), Tab::gantt, 2},
            {"plan, task table, two notes", "broken.xml", damagedPlan(), Tab::tasks, 2}};
  }

  // The main window as the program makes it, at a size.
  void showAt(QSize size) {
    // Called again in mid-test to open a fresh window over the same model. The new window is built
    // before the assignment destroys the old one, and it shows the selected file at once, with no
    // need to open it again. Pointers into the old window are dead afterwards.
    view = std::make_unique<MainView>(*harness.model);
    // The least size is set on the central widget, and the window's own least size follows from
    // it. The width test reads that back through minimumSizeHint().
    view->centralWidget()->setMinimumSize(760, 480);
    view->resize(size);
    view->show();
    for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
  }
  // Hides the base class's overload of the same name. With both in view, a call such as
  // resize({1000, 660}) would be ambiguous between Size and QSize.
  void resize(QSize size) {
    view->resize(size);
    for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
  }
  void openCase(const Case& c) {
    open({file(c.name, c.bytes)});
    if (c.tab) {
      auto* planView = qobject_cast<PlanFileView*>(fileDetail()->content());
      // A failed assertion here leaves this function only, not the test that called it.
      ASSERT_NE(planView, nullptr);
      QTest::mouseClick(planView->tabButton(*c.tab), Qt::LeftButton);
      for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
    }
  }
  std::vector<Banner*> banners() const {
    // The content must be a table or a plan view. With a failure view both casts give null, so
    // this may be called only after a file that can be shown.
    if (auto* table = qobject_cast<TableFileView*>(fileDetail()->content())) return table->banners();
    return qobject_cast<PlanFileView*>(fileDetail()->content())->banners();
  }
  // The grid or the chart below the header, and the height of its rows and of its column header.
  struct Rows {
    QAbstractScrollArea* view;
    int rowHeight, headerHeight;
  };
  Rows rows() const {
    auto* planView = qobject_cast<PlanFileView*>(fileDetail()->content());
    // A plan has both a chart and a grid, so the stacked widget is asked which one is in front. A
    // table has just its grid, whose rows give their own height.
    if (planView && planView->content()->currentWidget() == planView->chart()) return {planView->chart(), 26, 30};
    DataGrid* grid = planView ? planView->grid() : qobject_cast<TableFileView*>(fileDetail()->content())->grid();
    return {grid->tableView(), grid->tableView()->rowHeight(), 0};
  }

  // An arranged row's widgets reach its top and its bottom (no empty line in it), and a
  // banner's text is as tall as its lines.
  static void expectSpanned(QWidget* row) {
    if (auto* banner = qobject_cast<Banner*>(row)) {
      auto* text = banner->findChild<QLabel*>();
      EXPECT_EQ(text->height(), text->heightForWidth(text->width())) << banner->text().toStdString();
      return;
    }
    // Plain widgets are left alone; only arranging rows promise to wrap their children tightly.
    // The call goes down into the children, so rows nested in rows are held to the same rule.
    if (dynamic_cast<ArrangingWidget*>(row) == nullptr) return;
    QRect spanned;
    for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isVisibleTo(row)) continue;
      // An empty QRect united with another gives that other, so the first visible child starts the
      // span. Children at y 0 to 23 and 30 to 53 span 0 to 53, which is right for a row 54 high,
      // as bottom() is one less than the height.
      spanned |= child->geometry();
      expectSpanned(child);
    }
    EXPECT_EQ(spanned.top(), 0) << row->metaObject()->className();
    EXPECT_EQ(spanned.bottom(), row->height() - 1) << row->metaObject()->className();
  }

  void expectHeaderFits() {
    DetailColumn& detail = column();
    QScrollArea& scroll = *detail.headerScroll();
    QScrollBar& bar = *scroll.verticalScrollBar();
    QWidget* header = detail.header();
    QWidget* viewport = scroll.viewport();
    const Rows shown = rows();
    // Both rectangles are in the column's coordinates. sight is the part of the header that can be
    // seen, content the grid or chart that must begin below it.
    const QRect sight(viewport->mapTo(&detail, QPoint(0, 0)), viewport->size());
    const QRect content(shown.view->mapTo(&detail, QPoint(0, 0)), shown.view->size());
    EXPECT_GT(content.top(), sight.bottom());
    EXPECT_EQ(bar.isVisible(), detail.headerScrolls());
    EXPECT_EQ(header->width(), viewport->width());
    if (bar.isVisible()) {
      EXPECT_EQ(bar.maximum(), header->height() - viewport->height()) << "the bar reaches the header's end";
    } else {
      EXPECT_EQ(bar.maximum(), 0) << "nothing for the wheel to scroll";
      EXPECT_EQ(header->height(), viewport->height()) << "the header whole, and nothing under it";
    }
    // Asking the header for its height at its present width catches a height left over from
    // another width, when the window was narrower and its rows wrapped.
    EXPECT_EQ(header->height(), header->heightForWidth(header->width()));
    // Rows one under the other from the top margin, 10 apart, the bottom margin after the last;
    // each one as tall as its lines at its width.
    std::vector<QWidget*> lines;
    for (QWidget* row : header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (row->isVisibleTo(header)) lines.push_back(row);
    }
    // findChildren() gives the order of the child list, not the order on screen, so the rows are
    // sorted by position before the stack is walked.
    std::sort(lines.begin(), lines.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    // Margins are 14 on each side, which is why rows are 28 narrower than the header. For rows 40
    // and 24 high the tops are 14 and 14 + 40 + 10 = 64, and top ends at 98. Taking off the last
    // gap and adding the bottom margin gives 98 - 10 + 14 = 102, the height the header must have.
    int top = 14;
    for (QWidget* row : lines) {
      SCOPED_TRACE(row->metaObject()->className());
      EXPECT_EQ(row->geometry(), QRect(14, top, header->width() - 28, row->heightForWidth(header->width() - 28)));
      expectSpanned(row);
      top = row->geometry().bottom() + 1 + 10;
    }
    EXPECT_EQ(top - 10 + 14, header->height());
    // Every widget inside the header, so in sight or reached by its bar, and none drawn over the
    // grid or the chart.
    for (QWidget* w : header->findChildren<QWidget*>()) {
      // Widgets that are windows of their own, such as menus, are children without being placed
      // inside the header, so their position says nothing here.
      if (!w->isVisibleTo(header) || w->isWindow()) continue;
      const QRect place(w->mapTo(header, QPoint(0, 0)), w->size());
      EXPECT_TRUE(header->rect().contains(place)) << w->metaObject()->className() << " " << place.y();
      // Clipped to the visible part first: a widget scrolled out of sight may lie over the grid by
      // its coordinates without being drawn there.
      EXPECT_FALSE((QRect(w->mapTo(&detail, QPoint(0, 0)), w->size()) & sight).intersects(content));
    }
    for (Banner* banner : banners()) EXPECT_TRUE(banner->isVisible());
    expectRows(*shown.view, shown.rowHeight, shown.headerHeight);
  }
};

TEST_F(HeaderPanel, AtEveryWidthAndHeightGrowingOrShrinkingOrOpenedThereTheHeaderIsAsTallAsItsRows) {
  showAt({1000, 660});
  const QSize least = view->minimumSizeHint();
  ASSERT_EQ(least.width(), 760);
  // The widths climb to 2560 and come back through partly different values. A layout that keeps a
  // height from the width before would pass in one direction and fail in the other.
  std::vector<int> widths = {least.width(), 800,  860,  940,  1000, 1080, 1150, 1220,         1300, 1366,
                             1440,          1536, 1680, 1900, 2200, 2560, 2400, 2050,         1800, 1600,
                             1440,          1290, 1150, 1060, 1000, 900,  820,  least.width()};
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    // The case before this one left a window of 2560 by 1400, so each file is opened from the
    // default size.
    resize({1000, 660});
    openCase(c);
    ASSERT_EQ(banners().size(), c.banners);
    for (bool inspector : {true, false}) {
      harness.model->setShowInspector(inspector);
      for (int height : {least.height(), 660, 1050}) {
        for (std::size_t step = 0; step < widths.size(); ++step) {
          SCOPED_TRACE((inspector ? "Record Details, " : "") + std::to_string(widths[step]) + " × " +
                       std::to_string(height) + (step < widths.size() / 2 + 1 ? ", growing" : ", shrinking"));
          resize({widths[step], height});
          expectHeaderFits();
        }
      }
      // The same checks on windows that start at the size and were never resized, for layouts that
      // come out right only after a resize event.
      for (QSize size : {least, QSize(1000, 660), QSize(1440, 880), QSize(2560, 1400)}) {
        SCOPED_TRACE((inspector ? "Record Details, opened at " : "opened at ") + std::to_string(size.width()) + " × " +
                     std::to_string(size.height()));
        showAt(size);
        expectHeaderFits();
      }
    }
  }
}

TEST_F(HeaderPanel, ThePlansPickerStaysWhereItIsWhenTheViewChanges) {
  using Tab = PlanDocument::Tab;
  showAt({1000, 660});
  open({plan()});
  auto* planView = qobject_cast<PlanFileView*>(fileDetail()->content());
  ASSERT_NE(planView, nullptr);
  const auto place = [&](QWidget* w) { return QRect(w->mapTo(view.get(), QPoint(0, 0)), w->size()); };
  const auto show = [&](Tab tab) {
    QTest::mouseClick(planView->tabButton(tab), Qt::LeftButton);
    for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
  };
  for (bool inspector : {true, false}) {
    harness.model->setShowInspector(inspector);
    for (int width : {760, 860, 1000, 1150, 1300, 1440, 1900, 2560}) {
      SCOPED_TRACE((inspector ? "Record Details, " : "") + std::to_string(width));
      resize({width, 660});
      show(Tab::gantt);
      const QRect overChart = place(planView->picker());
      show(Tab::tasks);
      const QRect picker = place(planView->picker()), search = place(planView->searchField());
      // The task table adds a search field to the picker's row, and whether both fit on one line
      // depends on the width. The test goes by where the field stands instead of naming a width
      // for the change.
      if (search.top() == picker.top()) {
        // Only where the whole row stands on one line: the field to the right of the picker, at
        // the row's end, where the picker stood.
        EXPECT_EQ(search.left(), picker.right() + 1 + 8);
        EXPECT_EQ(search.right(), overChart.right());
        EXPECT_EQ(picker.top(), overChart.top());
        // Directly above the cards the picker would start at their top less the gap of 10 and its
        // own height. With cards at 120 and a picker 28 high that is 82, and it must stand higher
        // than this.
        EXPECT_LT(picker.top(), place(planView->card(0)).top() - 10 - picker.height());
      } else {
        // With the field on a line of its own the picker must not move at all, and the field ends
        // flush with it on the right.
        EXPECT_EQ(picker, overChart);
        EXPECT_GT(search.top(), picker.bottom());
        EXPECT_EQ(search.right(), picker.right());
      }
      show(Tab::gantt);
      EXPECT_EQ(place(planView->picker()), overChart);
    }
  }
}

TEST_F(MainWindow, EachClickBuildsAFreshDetailEvenForTheSameKind) {
  show();
  open({file("a.dbf", peopleTable(4)), file("b.dbf", peopleTable(5))});
  EXPECT_EQ(selectedName(), "b.dbf");
  // A QPointer turns null when its widget is destroyed, so these prove that the old detail is gone
  // and not merely hidden or refilled.
  QPointer<QWidget> before = view->detail();
  QPointer<QWidget> beforeContent = fileDetail()->content();
  click(rowNamed("a.dbf"));
  EXPECT_EQ(selectedName(), "a.dbf");
  EXPECT_TRUE(before.isNull());
  EXPECT_TRUE(beforeContent.isNull());
  EXPECT_EQ(fileDetail()->file(), harness.model->selectedFile());
  EXPECT_EQ(shownTitle(), QStringLiteral("a.dbf"));
  // A reload brings a new document, and with it a new view.
  QPointer<QWidget> tableView = fileDetail()->content();
  harness.model->reload(harness.model->selectedFile());
  settle();
  EXPECT_TRUE(tableView.isNull());
  EXPECT_NE(qobject_cast<TableFileView*>(fileDetail()->content()), nullptr);
}

TEST_F(MainWindow, TheContextMenuActsOnTheRowUnderThePointer) {
  show();
  open({file("a.dbf", peopleTable(4)), file("b.dbf", peopleTable(5))});
  const int row = rowNamed("a.dbf");
  QListView* listView = list().listView();
  const QPoint at = listView->visualRect(rows().index(row)).center();
  // The press a right click begins with selects nothing: the title and the detail stay.
  QTest::mousePress(listView->viewport(), Qt::RightButton, {}, at);
  // The menu event is sent by hand after the press. The handler returns with the menu still open,
  // so it can be found as the active popup and used from here.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, listView->viewport()->mapToGlobal(at));
  QApplication::sendEvent(listView->viewport(), &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QTest::mouseRelease(listView->viewport(), Qt::RightButton, {}, at);
  settle();
  EXPECT_EQ(selectedName(), "b.dbf");
  EXPECT_EQ(shownTitle(), QStringLiteral("b.dbf"));
  QStringList titles;
  for (QAction* action : menu->actions()) titles << (action->isSeparator() ? "—" : action->text());
  EXPECT_EQ(titles, QStringList({"Show in File Manager", "Reload", "—", "Close File"}));
  // b.dbf is selected, yet the file revealed must be a.dbf, the one under the pointer when the
  // menu opened.
  menu->actions()[0]->trigger();
  menu->close();
  EXPECT_EQ(workspace->revealed, std::vector<fs::path>{folder / "a.dbf"});
  EXPECT_EQ(selectedName(), "b.dbf");

  // contextMenu() builds a menu without showing it, and the test deletes it. The separator counts
  // as an action, so "Close File" is at index 3.
  QMenu* close = list().contextMenu(rowNamed("a.dbf"));
  close->actions()[3]->trigger();
  delete close;
  settle();
  EXPECT_EQ(harness.model->files().size(), 1u);
  EXPECT_EQ(selectedName(), "b.dbf");
  EXPECT_EQ(list().contextMenu(0), nullptr);  // a section header has none
}

TEST_F(MainWindow, TheMenuKeyAndShiftF10OpenTheSelectedRowsMenuAtThatRow) {
  show();
  open({file("a.dbf", peopleTable(4)), file("b.dbf", peopleTable(5)), file("c.dbf", peopleTable(6))});
  QListView* listView = list().listView();
  click(rowNamed("b.dbf"));
  struct Press {
    const char* what;
    std::function<void()> press;
  };
  const std::vector<Press> presses = {
      {"Menu", [&] { QTest::keyClick(listView, Qt::Key_Menu); }},
      {"Shift+F10", [&] { QTest::keyClick(listView, Qt::Key_F10, Qt::ShiftModifier); }},
      // The Menu key as the X11 platform delivers it: a context menu event from the keyboard.
      {"context menu event", [&] {
         // The position (1, 1) lies away from the selected row on purpose: a menu asked for from
         // the keyboard must go by the selection and not by the event's point.
         QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), listView->mapToGlobal(QPoint(1, 1)));
         QApplication::sendEvent(listView, &event);
       }}};
  for (const Press& press : presses) {
    SCOPED_TRACE(press.what);
    press.press();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(titles, QStringList({"Show in File Manager", "Reload", "—", "Close File"}));
    // Under the selected row's name, across the row.
    const QRect row = listView->visualRect(rows().index(rowNamed("b.dbf")));
    // The menu is a window with a global position, so it is brought into the viewport's
    // coordinates before it is compared with the row.
    const QPoint at = listView->viewport()->mapFromGlobal(menu->pos());
    EXPECT_NEAR(at.y(), row.bottom(), 2);
    EXPECT_GT(at.x(), row.left());
    EXPECT_LT(at.x(), row.center().x());
    menu->actions()[0]->trigger();
    menu->close();
    EXPECT_EQ(workspace->revealed.back(), folder / "b.dbf");
  }
  // One entry for each of the three presses, so no press has acted twice.
  EXPECT_EQ(workspace->revealed.size(), 3u);
  // With nothing selected there is no file to act on.
  harness.model->setSelectionID(std::nullopt);
  settle();
  QTest::keyClick(listView, Qt::Key_Menu);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MainWindow, TheSelectedFileShowsWhetherTheListHasTheFocus) {
  show();
  open({file("a.dbf", peopleTable(4)), file("b.dbf", peopleTable(5))});
  QListView* listView = list().listView();
  click(rowNamed("a.dbf"));
  ASSERT_TRUE(listView->hasFocus());
  QApplication::processEvents();
  const QImage focused = listView->viewport()->grab().toImage();
  // The selection stays on a.dbf and just the focus moves, so any difference between the two grabs
  // comes from the focus.
  view->findChild<SearchField*>()->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  const QImage away = listView->viewport()->grab().toImage();
  EXPECT_NE(focused, away);
  const QRect row = listView->visualRect(rows().index(rowNamed("a.dbf")));
  // A point 4 pixels in from the right edge and 2 down from the top, where the row's fill is
  // expected rather than its text. The colours are compared with a tolerance of 3.
  const QPoint inside(row.right() - 4, row.top() + 2);
  const QPalette& palette = listView->palette();
  EXPECT_TRUE(vx::testing::near(focused.pixelColor(inside), palette.color(QPalette::Active, QPalette::Highlight), 3));
  EXPECT_TRUE(vx::testing::near(away.pixelColor(inside), selectionLook(palette, false).fill, 3));
  vx::testing::saveGrab(*view, QStringLiteral("files-focus-elsewhere"));
}

TEST_F(MainWindow, DeleteAndBackspaceCloseTheSelectedFile) {
  show();
  open({file("a.dbf", peopleTable(4)), file("b.dbf", peopleTable(5)), file("c.dbf", peopleTable(6))});
  list().listView()->setFocus();
  QTest::keyClick(list().listView(), Qt::Key_Delete);
  settle();
  EXPECT_EQ(harness.model->files().size(), 2u);
  EXPECT_EQ(selectedName(), "b.dbf");  // the last one left
  QTest::keyClick(list().listView(), Qt::Key_Backspace);
  settle();
  EXPECT_EQ(selectedName(), "a.dbf");
  // Without a selection the key must do nothing, so the one file left stays open.
  harness.model->setSelectionID(std::nullopt);
  QTest::keyClick(list().listView(), Qt::Key_Delete);
  settle();
  EXPECT_EQ(harness.model->files().size(), 1u);
}

TEST_F(MainWindow, TheCursorKeysPassOverSectionHeadersAndKeepTheSelectionAtTheEnds) {
  show();
  open({file("a.dbf", peopleTable(4)), file("b.dbf", peopleTable(5)), file("c.dbf", peopleTable(6)),
        file("d.mpp", mppStub)});
  // Rows 0 and 4 are the headers, 1 to 3 the tables and 5 the plan stub. Down on c.dbf must
  // therefore go from row 3 to row 5.
  ASSERT_EQ(shownRows().size(), 6u);
  click(rowNamed("a.dbf"));
  QListView* listView = list().listView();
  struct Step {
    Qt::Key key;
    const char* selected;
  };
  // Down, Up, Up; then down through the "Recognised" header to the end and past it; Home and End.
  const std::vector<Step> steps = {{Qt::Key_Down, "b.dbf"},   {Qt::Key_Up, "a.dbf"},       {Qt::Key_Up, "a.dbf"},
                                   {Qt::Key_PageUp, "a.dbf"}, {Qt::Key_Down, "b.dbf"},     {Qt::Key_Down, "c.dbf"},
                                   {Qt::Key_Down, "d.mpp"},   {Qt::Key_Down, "d.mpp"},     {Qt::Key_Up, "c.dbf"},
                                   {Qt::Key_End, "d.mpp"},    {Qt::Key_PageDown, "d.mpp"}, {Qt::Key_Home, "a.dbf"}};
  for (const Step& step : steps) {
    QTest::keyClick(listView, step.key);
    settle();
    EXPECT_EQ(selectedName(), step.selected) << "after key " << QKeySequence(step.key).toString().toStdString();
    EXPECT_EQ(listView->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(shownTitle().toStdString(), step.selected);
  }
  // A click on a section's header chooses nothing either.
  const std::vector<std::string> shown = shownRows();
  for (const char* header : {"# Open", "# Recognised"}) {
    // The position of the header in shownRows() is its row. After the last step a.dbf is selected,
    // and it has to stay so through both clicks.
    click(static_cast<int>(std::find(shown.begin(), shown.end(), header) - shown.begin()));
    EXPECT_EQ(selectedName(), "a.dbf") << header;
  }
  EXPECT_NE(fileDetail(), nullptr) << "the file stays on screen, not the start view";
}

TEST_F(MainWindow, NamesAndMessagesShowAsWritten) {
  show();
  // The name holds both markup and Qt's modified-state placeholder "[*]". The first would vanish
  // in a label that reads rich text, the second from a window title.
  open({file("<b>x [*].dbf", damagedTable())});
  EXPECT_EQ(shownTitle(), QStringLiteral("<b>x [*].dbf"));
  EXPECT_EQ(rows().index(1).data().toString(), QStringLiteral("<b>x [*].dbf"));
  auto* failure = qobject_cast<ContentUnavailableView*>(fileDetail()->content());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->title(), QStringLiteral("Couldn’t Open <b>x [*].dbf"));
  for (QLabel* label : failure->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(MainWindow, ANameNoFileCanHaveShowsItsStartWrappedWithinTheWindow) {
  show();
  const QString shown = QString(255, 'n') + QStringLiteral("…");
  // The name has 131,072 characters and is never written to disk; only the path is handed to the
  // model, which then fails to open it. What is shown is the first 255 characters and an ellipsis.
  open({folder / std::string(128 * 1024, 'n')});
  EXPECT_EQ(shownTitle(), shown);
  EXPECT_EQ(rows().index(1).data().toString(), shown);
  auto* failure = qobject_cast<ContentUnavailableView*>(fileDetail()->content());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->title(), QStringLiteral("Couldn’t Open ") + shown);
  EXPECT_TRUE(failure->description().contains(shown)) << failure->description().toStdString();
  for (QLabel* label : failure->findChildren<QLabel*>()) {
    // A word with no place to break would give the label a least width of its full length and push
    // the view wider than the window. A small least width shows that the text wraps.
    EXPECT_LE(label->minimumSizeHint().width(), failure->width()) << label->text().size();
  }
}

TEST_F(MainWindow, ADragOfLocalFilesIsHighlightedAndOpensInOrder) {
  show();
  const fs::path a = file("a.dbf", peopleTable(2));
  const fs::path sub = folder / "sub";
  fs::create_directory(sub);
  vx::testing::writeFile(sub / "c.dbf", peopleTable(3));
  // The byte FC isn't valid UTF-8 here. The path keeps it raw, and the URI has to carry it as a
  // percent escape, with the slashes left as they are.
  const fs::path latin1 = file("M\xFCller.dbf", peopleTable(4));
  std::unique_ptr<QMimeData> data(
      uriList(QByteArray("# a comment\r\nfile://") + QByteArray::fromStdString(latin1.native()).toPercentEncoding("/") +
              "\r\nhttps://example.com/x.dbf\r\nfile://localhost" + QByteArray::fromStdString(sub.native()) +
              "\r\nfile://" + QByteArray::fromStdString(a.native()) + "\r\n"));
  // The comment line and the web address drop out, "localhost" counts as this machine, and the
  // order of the rest is kept. The folder is passed on as a path; its contents are found later.
  EXPECT_EQ(droppedPaths(*data), (std::vector<fs::path>{latin1, sub, a}));

  const QPoint middle = view->rect().center();
  QDragEnterEvent enter(middle, Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(view.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(view->dropHighlight()->isVisible());
  // The highlight takes no clicks: what is under it still does.
  EXPECT_NE(view->childAt(middle), view->dropHighlight());
  QDragLeaveEvent leave;
  QApplication::sendEvent(view.get(), &leave);
  EXPECT_FALSE(view->dropHighlight()->isVisible());

  // Entered a second time, because the leave event ended the first drag. The drop must then remove
  // the highlight by itself, with no leave event to do it.
  QApplication::sendEvent(view.get(), &enter);
  QDropEvent drop(middle, Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(view.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_FALSE(view->dropHighlight()->isVisible());
  EXPECT_TRUE(harness.model->files().empty());  // opened on the next turn
  settle();
  std::vector<std::string> names;
  for (const auto& f : harness.model->files()) names.push_back(fileNameText(f->url()));
  // The folder gives its c.dbf in its own place between the two files. The invalid byte shows as
  // the replacement character in the name, while the file is still found and read, as the next
  // check proves.
  EXPECT_EQ(names, (std::vector<std::string>{"M\xEF\xBF\xBDller.dbf", "c.dbf", "a.dbf"}));
  EXPECT_NE(harness.model->files()[0]->tableDocument(), nullptr);
}

TEST_F(MainWindow, OnlyLocalFilesAreTakenAndAChildTakesNoDropForItself) {
  show();
  std::unique_ptr<QMimeData> web(uriList("https://example.com/a.dbf\r\nfile://server/share/b.dbf\r\n"));
  // Text is offered along with the addresses, so a window that looked at the text alone would
  // accept this drag. The second address names another host and is no local file either.
  web->setText(QStringLiteral("https://example.com/a.dbf"));
  QDragEnterEvent refused(view->rect().center(), Qt::CopyAction, web.get(), Qt::LeftButton, {});
  QApplication::sendEvent(view.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  EXPECT_FALSE(view->dropHighlight()->isVisible());

  // A text field in the detail would take the path as text: the window takes the drop instead.
  auto* field = new QLineEdit(view->detail());
  field->show();
  const fs::path a = file("a.dbf", peopleTable(2));
  std::unique_ptr<QMimeData> local(uriList("file://" + QByteArray::fromStdString(a.native()) + "\r\n"));
  local->setText(QString::fromStdString(a.native()));
  // The point is in the field's own coordinates, since the event is sent to the field as Qt would
  // do for a drag above it.
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, local.get(), Qt::LeftButton, {});
  QApplication::sendEvent(field, &enter);
  EXPECT_TRUE(view->dropHighlight()->isVisible());
  QDropEvent drop(QPoint(2, 2), Qt::CopyAction, local.get(), Qt::LeftButton, {});
  QApplication::sendEvent(field, &drop);
  // Checked before settle(): opening the file replaces the detail, and the field, being its child,
  // goes with it.
  EXPECT_TRUE(field->text().isEmpty());
  settle();
  EXPECT_EQ(harness.model->files().size(), 1u);
}

TEST_F(MainWindow, AlertsShowInTurnAndLeaveTheirPropertyNone) {
  harness.model->setProblem("It broke <b>badly</b>.");
  harness.model->setExportNote("Rows were cut.");
  show();  // set before the window opened: shown when it does
  QApplication::processEvents();
  // Two messages are waiting and the problem comes first. Closing it clears its property in the
  // model, and the export note follows in a new message box, which is why alert() is asked again
  // instead of using the old pointer.
  QMessageBox* alert = view->alert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->windowTitle(), QStringLiteral("Something went wrong"));
  EXPECT_EQ(alert->informativeText(), QStringLiteral("It broke <b>badly</b>."));
  // Qt's own object name for the label with the informative text; QMessageBox has no accessor for
  // it. The label is checked for plain text so that the tags in the message show as written.
  auto* message = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->textFormat(), Qt::PlainText);
  QTest::keyClick(alert, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(harness.model->problem());
  ASSERT_NE(view->alert(), nullptr);
  EXPECT_EQ(view->alert()->windowTitle(), QStringLiteral("Export saved"));
  EXPECT_EQ(view->alert()->informativeText(), QStringLiteral("Rows were cut."));
  view->alert()->button(QMessageBox::Ok)->click();
  QApplication::processEvents();
  EXPECT_FALSE(harness.model->exportNote());
  EXPECT_EQ(view->alert(), nullptr);

  // Once both have been closed, a new problem must still open an alert, so the queue isn't spent
  // after its first round.
  harness.model->setProblem("Again.");
  QApplication::processEvents();
  ASSERT_NE(view->alert(), nullptr);
  QTest::mouseClick(view->alert()->button(QMessageBox::Ok), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(harness.model->problem());
}

TEST_F(MainWindow, AnAlertIsWideEnoughForItsTitleAndWrapsItsMessageAtAReadableWidth) {
  show();
  harness.model->setProblem(
      "Your settings couldn’t be saved: No such file or directory. They apply until you quit Vellumrix; check that "
      "you may write to “/home/ann/dotfiles/vellumrix/settings.json”.");
  QApplication::processEvents();
  QMessageBox* alert = view->alert();
  ASSERT_NE(alert, nullptr);
  // The window manager's title bar holds the title beside its buttons, in a font a little larger.
  QFont titleFont = alert->font();
  // An estimate of the title bar, which the program can't measure: bold, 15 percent larger, and
  // 150 pixels for the buttons beside the title.
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
  EXPECT_GE(alert->width(), QFontMetrics(titleFont).horizontalAdvance(alert->windowTitle()) + 150);
  auto* message = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  ASSERT_NE(message, nullptr);
  // Between 400 and 520 the lines are neither cramped nor as long as the message; the height check
  // then makes sure that wrapping hasn't cut any of them off.
  EXPECT_GE(message->width(), 400);
  EXPECT_LE(message->width(), 520);
  EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "every line shows";
  vx::testing::saveGrab(*alert, QStringLiteral("alert-settings-not-saved"));
  alert->button(QMessageBox::Ok)->click();
  QApplication::processEvents();
}

TEST_F(MainWindow, TheWelcomeSheetFollowsTheModel) {
  show();
  harness.model->setSheet(Sheet::welcome);
  QApplication::processEvents();
  ASSERT_NE(view->sheet(), nullptr);
  EXPECT_TRUE(view->sheet()->isVisible());
  EXPECT_EQ(view->sheet()->windowModality(), Qt::WindowModal);
  // Closing the sheet by key has to reach the model too, or the window would still be told to show
  // it.
  QTest::keyClick(view->sheet(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(harness.model->sheet());
  EXPECT_EQ(view->sheet(), nullptr);
}

TEST_F(MainWindow, ShowingTheWindowStoresItsOpenerAndBecomingActiveRereadsAvailability) {
  std::vector<std::string> opened;
  // Process-wide state. The lambda holds a reference to a local vector, so it is replaced and the
  // stored opener is reset below, before the vector goes out of scope.
  environmentOpenWindow() = [&opened](std::string_view id) { opened.emplace_back(id); };
  appOpenWindow().reset();
  // Showing the window is what fills appOpenWindow(), which was emptied just before. The call
  // below shows that it leads to the opener set here.
  show();
  ASSERT_TRUE(appOpenWindow());
  (*appOpenWindow())("help");
  EXPECT_EQ(opened, std::vector<std::string>{"help"});
  environmentOpenWindow() = [](std::string_view) {};
  appOpenWindow().reset();

  int notified = 0;
  Subscription watch = harness.model->observe(AppModel::Property::aiStatus, [&notified] { ++notified; });
  // The signal is emitted by hand in place of a real change of activation. The status is as
  // before, so observers hear nothing.
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(notified, 0);
  const auto notReady = ai::AIAvailability::unavailable(ai::AIUnavailableReason::modelNotReady);
  harness.ai->current = notReady;
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  // The second activation finds the status it already has, so two signals make one notification.
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(harness.model->aiStatus(), notReady);
  // The status changes back right after this, so a window that still listened would raise the
  // count to 2.
  view.reset();  // with the main window gone, becoming active reads nothing
  harness.ai->current = ai::AIAvailability::available();
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(notified, 1);
}

TEST_F(MainWindow, ScanningAFolderShowsProgressUntilTheFirstFileArrives) {
  show();
  fs::create_directory(folder / "many");
  vx::testing::writeFile(folder / "many" / "a.dbf", peopleTable(2));
  harness.model->open({folder / "many"});
  // Just the main queue runs and no background job is started, so the scan stays pending and its
  // progress can be seen in the list column.
  harness.executor->runMain();
  QApplication::processEvents();
  ASSERT_TRUE(harness.model->scanning());
  auto* progress = qobject_cast<ProgressView*>(list().currentView());
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->text(), QStringLiteral("Looking through the folder…"));
  settle();
  EXPECT_EQ(list().currentView(), list().listView());
}

TEST_F(MainWindow, TheSelectionIsScrolledIntoViewWhateverTheRowsCount) {
  show();
  fs::create_directory(folder / "many");
  for (int i = 0; i < 300; ++i) {
    // Starting at 1000 keeps each name at four digits, so sorting by name and by number agree and
    // T1299 is the last.
    vx::testing::writeFile(folder / "many" / ("T" + std::to_string(1000 + i) + ".dbf"), peopleTable(1));
  }
  QListView* listView = list().listView();
  const auto selectedRowIsShown = [&] {
    // The rows are laid out a batch per turn.
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    // Three things must hold together: there is a current row, it belongs to the model's selected
    // file, and its rectangle lies wholly in the viewport.
    const QModelIndex current = listView->currentIndex();
    return current.isValid() && rows().fileAt(current.row()) == harness.model->selectedFile() &&
           listView->viewport()->rect().contains(listView->visualRect(current));
  };
  open({folder / "many"});
  EXPECT_EQ(selectedName(), "T1299.dbf");
  EXPECT_TRUE(selectedRowIsShown());
  // A choice made in the model and not by a click, from the bottom of the list to its middle, so
  // the list has to scroll by itself.
  harness.model->setSelectionID(harness.model->files()[150]->id());
  EXPECT_TRUE(selectedRowIsShown());
  open({folder / "many" / "T1000.dbf"});  // already open: selected again, at the top
  EXPECT_EQ(selectedName(), "T1000.dbf");
  EXPECT_TRUE(selectedRowIsShown());
}

// A control whose own act makes its view anew (the table read again) leaves the focus on its
// counterpart in the new view, by keys alone: the next Tab goes on from there.
TEST_F(MainWindow, AControlThatMakesItsViewAnewKeepsTheFocus) {
  // Its memo file missing: the banner offers Choose Folder…, then Reload; one record deleted.
  vx::testing::TableSpec ledger;
  ledger.version = 0x83;
  ledger.fields = {{"NAME", 'C', 20}, {"NOTES", 'M', 10}};
  ledger.records = {ledger.record({"Harbour works", "1"}, '*'), ledger.record({"Mill lease", "2"})};
  const auto chooseSecondPage = [] {
    // Set before the key is pressed, because the menu exists only after that. The timer fires once
    // events run with the menu open, and the keys go to the popup.
    QTimer::singleShot(0, [] {
      QWidget* popup = QApplication::activePopupWidget();
      ASSERT_NE(popup, nullptr);
      QTest::keyClick(popup, Qt::Key_Down);
      QTest::keyClick(popup, Qt::Key_Return);
    });
  };
  struct Case {
    const char* name;
    // A function and not a pointer, because it is called twice: on the view before the key press
    // and on the one after, to find the counterpart.
    std::function<QWidget*(TableFileView&)> control;
    std::function<void()> beforeSpace;
    bool madeAnew;
  };
  // The order matters. Choosing the folder in the second case makes the same banner offer Reload,
  // which the third case then presses. The last case changes what the grid shows without reading
  // the table again, so its view must survive.
  const std::vector<Case> cases{
      {"a code page chosen", [](TableFileView& t) { return t.findChild<CodePageMenu*>(); }, chooseSecondPage, true},
      {"Choose Folder…", [](TableFileView& t) { return t.banners().front()->button(); }, nullptr, true},
      {"Reload", [](TableFileView& t) { return t.banners().front()->button(); }, nullptr, true},
      {"deleted records shown", [](TableFileView& t) { return t.card(2)->accessory(); }, nullptr, false},
  };
  show();
  open({file("LEDGER.DBF", ledger.bytes())});
  harness.panels->folderAnswer = folder.path();  // where Choose Folder… points: the banner offers Reload
  // Goes through the selected file each time, since a reload brings a new document.
  const auto codePage = [&] { return harness.model->selectedFile()->tableDocument()->table().codePage(); };
  const std::int64_t firstPage = codePage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->activateWindow();
    QApplication::processEvents();
    QPointer<TableFileView> table = qobject_cast<TableFileView*>(fileDetail()->content());
    ASSERT_NE(table, nullptr);
    QWidget* control = c.control(*table);
    ASSERT_NE(control, nullptr);
    control->setFocus(Qt::TabFocusReason);
    if (c.beforeSpace) c.beforeSpace();
    QTest::keyClick(control, Qt::Key_Space);
    // Offscreen, a closed menu leaves its own window active, where a window manager would hand
    // the activation back.
    view->activateWindow();
    QApplication::processEvents();
    settle();
    auto* now = qobject_cast<TableFileView*>(fileDetail()->content());
    ASSERT_NE(now, nullptr);
    // Tells the two kinds of case apart. Without it, a control that simply kept the focus because
    // its view was never replaced would pass as restored.
    EXPECT_EQ(table.isNull(), c.madeAnew);
    QWidget* counterpart = c.control(*now);
    EXPECT_EQ(QApplication::focusWidget(), counterpart);
    EXPECT_EQ(view->focusWidget(), counterpart);
    // Focus on the right widget isn't enough: Tab must move on from it and stay within the new
    // view, as it would for someone using the keyboard alone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), counterpart) << "Tab goes on from it";
    EXPECT_TRUE(now->isAncestorOf(QApplication::focusWidget()));
  }
  EXPECT_NE(codePage(), firstPage) << "another page chosen";
}

// Disabled while its export runs, the Export button gives the focus back once it ends, unless
// the user has moved on meanwhile.
TEST_F(MainWindow, AnExportFromTheExportMenuLeavesTheFocusOnExport) {
  show();
  open({file("people.dbf", peopleTable(10))});
  auto* table = qobject_cast<TableFileView*>(fileDetail()->content());
  ASSERT_NE(table, nullptr);
  QWidget* grid = table->grid()->tableView();
  for (bool movedOn : {false, true}) {
    SCOPED_TRACE(movedOn ? "moved on to the grid" : "stayed");
    // Each pass saves under a name of its own, so the second doesn't run into the file left by the
    // first.
    harness.panels->saveAnswer = folder / (movedOn ? "second.csv" : "first.csv");
    view->activateWindow();
    view->exportButton()->setFocus(Qt::TabFocusReason);
    QTimer::singleShot(0, [] {
      QWidget* popup = QApplication::activePopupWidget();
      ASSERT_NE(popup, nullptr);
      QTest::keyClick(popup, Qt::Key_Down);
      QTest::keyClick(popup, Qt::Key_Return);
    });
    QTest::keyClick(view->exportButton(), Qt::Key_Space);
    view->activateWindow();  // as the menu's window leaves it offscreen
    QApplication::processEvents();
    ASSERT_TRUE(harness.model->exporting());
    // Qt moves the focus away from a widget that gets disabled. Getting it back later is therefore
    // something the window has to do itself.
    EXPECT_NE(view->focusWidget(), view->exportButton()) << "disabled, it passed the focus on";
    if (movedOn) grid->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_FALSE(harness.model->exporting());
    // The end of the export may bring up an alert. It is closed first, so that the focus is judged
    // with the main window in charge again.
    if (view->alert()) QTest::keyClick(view->alert(), Qt::Key_Return);
    QApplication::processEvents();
    // view->focusWidget() is the window's own memory of its focus and doesn't depend on which
    // window is active. The cast gives both branches of the conditional the same type.
    EXPECT_EQ(view->focusWidget(), movedOn ? grid : static_cast<QWidget*>(view->exportButton()));
  }
}
