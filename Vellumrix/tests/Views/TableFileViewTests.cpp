// The table view and the small shared views, on tables written to a private folder and opened
// through the application model, driven as a user drives them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <set>

#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/AskBar.h"
#include "Vellumrix/Views/CodePageMenu.h"
#include "Vellumrix/Views/ContentUnavailableView.h"
#include "Vellumrix/Views/DataGrid.h"
#include "Vellumrix/Views/FilterLine.h"
#include "Vellumrix/Views/Parts.h"
#include "Vellumrix/Views/RecordInspector.h"
#include "Vellumrix/Views/SearchField.h"
#include "Vellumrix/Views/TableFileView.h"
#include "support/ViewTesting.h"

namespace vx::views {
namespace {

using testing::AppHarness;
using testing::dbfBytes;
using testing::FieldSpec;
using testing::saveGrab;
using testing::showAt;
using testing::TableSpec;
using testing::writeFile;

// Builds small dBase tables byte by byte, opens them through the model and checks what the table
// view shows after clicks, keys and changes on disk. The enumerators are the positions that card()
// takes. Most work of the view ends in the background, so a test acts, calls app.settle() and then
// compares; a check placed before settle() is about the state in between. When a reload gives the
// file a new document, rebuild() has to make a new view, and pointers into the old one must be
// fetched again. Further tests check static rules and the shared widgets without a table.
enum Card { records, fields, deleted, lastUpdated, codePage };

// NAME C 12, CITY C 12: `count` records, the first `matching` named "match…", the first
// `deletedCount` deleted.
std::string citizens(int count, int matching = 0, int deletedCount = 0) {
  // The record number is part of the name and decides the town, so a test can tell which record a
  // row shows: record 4 is "name4" in "Town4", and record 8 is in "Town1".
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < count; ++i) {
    std::string name = (i < matching ? "match" : "name") + std::to_string(i);
    // The asterisk is the deletion mark and not part of the name. With a deletedCount of 3,
    // records 0 to 2 are deleted and record 3 is the first one left.
    rows.push_back({(i < deletedCount ? "*" : "") + name, "Town" + std::to_string(i % 7)});
  }
  return dbfBytes({{"NAME", 'C', 12}, {"CITY", 'C', 12}}, rows);
}

// Holds one open file with its document and view. The order of the members matters: they are
// destroyed from the last to the first, so the view goes before the document, the file and the
// model it was built on.
class TableViewTest : public ::testing::Test {
 protected:
  // Opens the table and shows its view as the file detail would.
  TableFileView& show(const std::string& bytes, const std::string& name = "PEOPLE.DBF") {
    file = app.openTable(name, bytes);
    return rebuild();
  }
  // A reload replaced the document: the file detail makes the view again.
  TableFileView& rebuild() {
    // The old view is destroyed before doc is reassigned, since that may release the document the
    // view was showing.
    view.reset();
    doc = file->tableDocument();
    // A table that could not be opened has no document; the file's own failure text then explains
    // the failed test.
    EXPECT_TRUE(doc) << (file->failure() ? file->failure()->message : "no table");
    view = std::make_unique<TableFileView>(file, doc, *app.model);
    // The detail's share of a 1000 × 660 window beside the file list.
    showAt(*view, 780, 620);
    return *view;
  }
  QString cardValue(Card card) { return view->card(card)->value(); }
  // Looked up through the current view on each call, because rebuild() replaces the grid along
  // with it.
  GridView& table() { return *view->grid()->tableView(); }

  AppHarness app;
  std::shared_ptr<OpenedFile> file;
  std::shared_ptr<TableDocument> doc;
  std::unique_ptr<TableFileView> view;
};

// MARK: Cards

TEST_F(TableViewTest, RecordsCardShowsShownOfBaseWhileASearchNarrows) {
  show(citizens(5000, 1204));
  EXPECT_EQ(cardValue(records), "5,000");
  EXPECT_EQ(cardValue(fields), "2");
  QTest::keyClicks(view->searchField(), "match");
  EXPECT_EQ(doc->grid()->search(), "match");
  EXPECT_EQ(cardValue(records), "5,000") << "the rows on screen stay until the refresh ends";
  app.settle();
  EXPECT_EQ(cardValue(records), "1,204 / 5,000");
  EXPECT_EQ(table().model()->rowCount(), 1204);
}

TEST_F(TableViewTest, TheCardsKeepTheirPlacesWhileASearchNarrowsTheRows) {
  // Large counts give a long figure, "18,190 / 100,000", which would push the other cards aside if
  // the row were laid out by the current text.
  show(citizens(100'000, 18'190));
  StatRow* row = qobject_cast<StatRow*>(view->card(records)->parentWidget());
  ASSERT_NE(row, nullptr);
  const auto places = [&] {
    std::vector<QRect> shown;
    for (int i = 0; i < 5; ++i) shown.push_back(view->card(i)->geometry());
    return shown;
  };
  for (int width : {560, 620, 780, 1100}) {
    SCOPED_TRACE(width);
    view->resize(width, 620);
    QApplication::processEvents();
    const std::vector<QRect> before = places();
    QTest::keyClicks(view->searchField(), "match");
    app.settle();
    QApplication::processEvents();
    ASSERT_EQ(cardValue(records), "18,190 / 100,000");
    EXPECT_FALSE(view->card(records)->valueLabel()->isElided());
    EXPECT_EQ(places(), before);
    // Emptying the field puts the full count back, so the next width starts from the same
    // unfiltered state.
    view->searchField()->selectAll();
    QTest::keyClick(view->searchField(), Qt::Key_Backspace);
    app.settle();
    QApplication::processEvents();
    EXPECT_EQ(cardValue(records), "100,000");
  }
}

TEST_F(TableViewTest, DeletedCardHidesAndShowsDeletedRecords) {
  show(citizens(5000, 0, 12));
  // 5,000 records less the 12 deleted ones, which are hidden at first.
  EXPECT_EQ(cardValue(records), "4,988");
  EXPECT_EQ(cardValue(deleted), "12");
  EXPECT_EQ(view->card(deleted)->tint(), Tint::orange);
  QCheckBox& box = *view->showDeletedBox();
  ASSERT_TRUE(box.isEnabled());
  EXPECT_EQ(box.text(), "Show");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Name), "Show deleted records");
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2));
  EXPECT_TRUE(doc->showDeleted());
  app.settle();
  EXPECT_EQ(cardValue(records), "5,000");
  // Deleted records show dimmed.
  EXPECT_TRUE(table().model()->index(0, 1).data(Qt::ForegroundRole).isValid());
  // Records 0 to 11 are deleted, so row 12 is the first live one and must carry no colour of its
  // own.
  EXPECT_FALSE(table().model()->index(12, 1).data(Qt::ForegroundRole).isValid());

  // With a search in force, showing them changes the rows once the refresh ends.
  doc->grid()->setSearch("name1");
  app.settle();
  // With deleted records shown, 1,111 of the 5,000 names contain "name1". Hiding them drops
  // records 1, 10 and 11, which leaves 1,108 of 4,988, so both halves of the figure change.
  const QString narrowed = cardValue(records);
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2));
  EXPECT_FALSE(doc->showDeleted());
  app.settle();
  EXPECT_NE(cardValue(records), narrowed);
  EXPECT_TRUE(cardValue(records).endsWith(" / 4,988"));
}

// Where the label draws the first character of `part` of its text, laid out as it paints it.
qreal shownAt(const ShrinkingLabel& label, const QString& part) {
  const qsizetype at = label.text().indexOf(part);
  EXPECT_GE(at, 0) << part.toStdString();
  // The text is laid out a second time with the label's font, direction and width, because the
  // label itself does not tell where a character lands.
  QTextLayout layout(label.text(), label.font());
  QTextOption option;
  option.setTextDirection(label.layoutDirection());
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(label.width());
  layout.endLayout();
  // The position just after the first character lies inside the number, between "1" and "," in
  // "1,520", and so away from the ends, where runs of opposite direction can meet.
  return line.cursorToX(static_cast<int>(at) + 1);
}

TEST_F(TableViewTest, RecordsFigureKeepsItsOrderUnderAnArabicLocaleInEitherDirection) {
  // The text locale is shared by the whole program. The destructor puts it back even when a failed
  // ASSERT leaves the test early.
  struct ArabicNumbers {
    ArabicNumbers() { setTextLocale("ar_EG"); }
    ~ArabicNumbers() { setTextLocale("en_US"); }
  } arabic;
  show(citizens(1520, 2));
  QTest::keyClicks(view->searchField(), "match");
  app.settle();
  ASSERT_EQ(cardValue(records), "2 / 1,520") << "digits as in the grid and the dates beside it";
  for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction);
    // The child widgets take over the direction set on the view, and shownAt() reads it back from
    // the label.
    view->setLayoutDirection(direction);
    const ShrinkingLabel& label = *view->card(records)->valueLabel();
    // Under either direction the number of rows shown must stand to the left of the total.
    EXPECT_LT(shownAt(label, "2 "), shownAt(label, "1,520"));
  }
}

TEST_F(TableViewTest, WithoutDeletedRecordsShowIsDisabledAndTheCardKeepsTheAccent) {
  show(citizens(10));
  EXPECT_EQ(cardValue(deleted), "0");
  EXPECT_EQ(view->card(deleted)->tint(), Tint::accent);
  EXPECT_FALSE(view->showDeletedBox()->isEnabled());
}

TEST_F(TableViewTest, HeaderFactsShowInTheCardsAndChips) {
  struct Case {
    const char* what;
    std::uint8_t version;
    std::uint8_t month;
    std::uint8_t languageDriver;
    QString lastUpdated;
    QString codePage;
    bool memoChip;
  };
  // A month of 0 makes the date invalid and gives the dash. The last case declares a memo in its
  // version byte but has no memo field, so the chip depends on that byte.
  const std::vector<Case> cases = {
      {"plain dBase III", 0x03, 1, 0x01, "2024-01-01", "DOS United States", false},
      {"no valid date", 0x03, 0, 0x03, "—", "Windows Western", false},
      {"memo declared", 0x83, 7, 0x01, "2024-07-01", "DOS United States", true},
  };
  for (const Case& c : cases) {
    TableSpec spec;
    spec.version = c.version;
    spec.month = c.month;
    spec.languageDriver = c.languageDriver;
    spec.fields = {{"NAME", 'C', 10}};
    spec.records = {spec.record({"Ann"})};
    // Version and month go into the name to keep the files apart: T31.DBF, T30.DBF and T1317.DBF,
    // where 131 is 0x83 in decimal.
    show(spec.bytes(), std::string("T") + std::to_string(c.version) + std::to_string(c.month) + ".DBF");
    EXPECT_EQ(cardValue(lastUpdated), c.lastUpdated) << c.what;
    EXPECT_EQ(cardValue(codePage), c.codePage) << c.what;
    QStringList chips;
    for (Chip* chip : view->findChildren<Chip*>()) {
      // Hidden chips can exist as children too, so only those that would show with the view are
      // collected.
      if (chip->isVisibleTo(view.get())) chips << chip->text();
    }
    const QStringList expected =
        c.memoChip ? QStringList{"dBase III", "Memo fields", "Read-only"} : QStringList{"dBase III", "Read-only"};
    EXPECT_EQ(chips, expected) << c.what;
  }
}

TEST_F(TableViewTest, TheMemoChipFollowsTheHeaderNotTheFilesBesideTheTable) {
  writeFile(app.folder / "PLAIN.DBT", std::string(512, '\0'));
  writeFile(app.folder / "PLAIN.DBF", dbfBytes({{"NAME", 'C', 10}}, {{"Ann"}}));
  // Opened through the model directly in order to pass the folder, which gives the file access to
  // its neighbours; the memo file beside it must still not bring up the chip.
  file = app.model->open(app.folder / "PLAIN.DBF", app.folder.path());
  app.settle();
  rebuild();
  for (Chip* chip : view->findChildren<Chip*>()) EXPECT_NE(chip->text(), "Memo fields");
}

TEST_F(TableViewTest, UTF8CodePageShowsItsWholeName) {
  // The .cpg file shares the table's base name and is written first, so it is there when the table
  // is opened.
  writeFile(app.folder / "CPG.cpg", "UTF-8");
  writeFile(app.folder / "CPG.DBF", dbfBytes({{"NAME", 'C', 10}}, {{"Zoë"}}));
  file = app.model->open(app.folder / "CPG.DBF", app.folder.path());
  app.settle();
  rebuild();
  EXPECT_EQ(cardValue(codePage), "Unicode UTF-8");
  auto* menu = view->findChild<CodePageMenu*>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->text(), "UTF-8 · from its .cpg file · Change");
}

// MARK: Code page menu

TEST_F(TableViewTest, ChoosingACodePageReadsTheTableAgainInIt) {
  // "Москва" in DOS Cyrillic (866); nothing in the header says so.
  show(dbfBytes({{"CITY", 'C', 10}}, {{"\x8C\xAE\xE1\xAA\xA2\xA0"}}), "CITIES.DBF");
  auto* menu = view->findChild<CodePageMenu*>();
  ASSERT_NE(menu, nullptr);
  // The guess itself is not fixed by the test; it only has to be named in the label and, as
  // checked next, be a page that misreads the bytes.
  EXPECT_EQ(menu->text().toStdString(), std::to_string(doc->table().codePage()) + " · guessed · Change");
  EXPECT_NE(table().model()->index(0, 1).data().toString(), "Москва");

  QList<QAction*> items = menu->menu()->actions();
  ASSERT_EQ(items.size(), 25);
  EXPECT_EQ(items.first()->text(), "Windows Western (1252)");
  int checked = 0;
  for (QAction* item : items) checked += item->isChecked() ? 1 : 0;
  // Exactly one page is marked as current, however the table came by it.
  EXPECT_EQ(checked, 1);

  // Open the pull-down and choose the page as the user does.
  QTimer::singleShot(0, [] {
    // Runs while the pull-down is open. The timer is set before the click because an open menu can
    // run its own event loop, and the click then returns only after the menu has closed.
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    saveGrab(*popup, "code-page-menu");
    for (QAction* item : popup->actions()) {
      if (item->text() == QString::fromStdString(displayName(CodePage{866}))) {
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(item).center());
        return;
      }
    }
    // Reached when the page is not in the list; closing the menu lets the click below return, and
    // the checks after it then fail instead of the test hanging.
    popup->close();
  });
  QTest::mouseClick(menu, Qt::LeftButton);
  app.settle();
  // The fixture still holds the old document, so a new one cannot have the same address and the
  // comparison is reliable.
  ASSERT_NE(file->tableDocument(), doc) << "the file was read again";
  rebuild();
  EXPECT_EQ(table().model()->index(0, 1).data().toString(), "Москва");
  EXPECT_EQ(view->findChild<CodePageMenu*>()->text(), "866 · your choice · Change");
}

TEST(CodePageMenuLabel, SaysThePageAndWhereItCameFrom) {
  // Page 65001 is written as UTF-8, while other pages appear by number; the second part tells
  // which source decided.
  EXPECT_EQ(CodePageMenu::label(65001, CodePageSource::cpgFile()), "UTF-8 · from its .cpg file · Change");
  EXPECT_EQ(CodePageMenu::label(1252, CodePageSource::guessed()), "1252 · guessed · Change");
  EXPECT_EQ(CodePageMenu::label(10000, CodePageSource::fromLanguageDriver(0x04)), "10000 · from the file · Change");
}

// MARK: Banners

TEST(NoteBanners, OnlyMemoNotesCarryAButton) {
  using Action = TableFileView::NoteAction;
  // The flag says whether the file was opened with a folder. With one, a missing memo file can be
  // looked for again by reloading; without one, or when access is needed, the user has to choose
  // the folder.
  EXPECT_EQ(TableFileView::noteAction(DBFNote::memoMissing("A.DBT"), true), Action::reload);
  EXPECT_EQ(TableFileView::noteAction(DBFNote::memoMissing("A.DBT"), false), Action::chooseFolder);
  EXPECT_EQ(TableFileView::noteAction(DBFNote::memoNeedsAccess("A.DBT"), true), Action::chooseFolder);
  EXPECT_EQ(TableFileView::noteAction(DBFNote::countStale(3, 2), true), Action::none);
}

// Damaged in two ways: the header counts 5 records where 2 follow, and a memo file is declared
// that the tests never write. Each gives a note of its own.
std::string damagedMemoTable() {
  TableSpec spec;
  spec.version = 0x83;
  spec.recordCount = 5;  // promises more than the file holds
  spec.fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
  spec.records = {spec.record({"Ann", "1"}), spec.record({"Bob", "2"})};
  return spec.bytes();
}

TEST_F(TableViewTest, AMissingMemoFileOffersChooseFolderOnItsOwnAndReloadFromAFolder) {
  show(damagedMemoTable(), "DAMAGED.DBF");
  ASSERT_GE(view->banners().size(), 2u);
  saveGrab(*view, "table-damaged-banners");
  Banner* memo = nullptr;
  for (Banner* banner : view->banners()) {
    // Only the memo note has a button, which is how its banner is told from the one about the
    // record count.
    if (banner->button()) memo = banner;
    EXPECT_EQ(banner->tint(), Tint::orange);
  }
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->button()->text(), "Choose Folder…");
  app.panels->folderAnswer = std::nullopt;  // the user cancels
  QTest::mouseClick(memo->button(), Qt::LeftButton);
  // Cancelling must still have asked once, so the request is checked rather than any change to the
  // file.
  ASSERT_EQ(app.panels->requests.size(), 1u);
  EXPECT_EQ(app.panels->requests[0].kind, FakeFilePanels::Kind::chooseFolder);

  file->setFolder(app.folder.path());
  rebuild();
  // The earlier banners were destroyed with their view, so the memo banner is looked up again in
  // the new one.
  for (Banner* banner : view->banners()) {
    if (banner->button()) memo = banner;
  }
  EXPECT_EQ(memo->button()->text(), "Reload");
  // Keeps the old document alive across the reload, so the two pointers can be compared.
  const auto before = doc;
  QTest::mouseClick(memo->button(), Qt::LeftButton);
  app.settle();
  EXPECT_NE(file->tableDocument(), before);
}

TEST_F(TableViewTest, AFileCutShortUnderTheGridShowsTheChangedBannerAndReloadShowsItAsItIsNow) {
  show(citizens(3000));
  ASSERT_EQ(view->changedBanner(), nullptr);
  // Its header and two records are left.
  ASSERT_EQ(::truncate((app.folder / "PEOPLE.DBF").c_str(), 32 + 2 * 32 + 1 + 2 * 25), 0);
  // The cut leaves 147 bytes: 97 of header and two records of 25, one for the deletion mark and 12
  // for each field. The last row would start at 97 + 2999 × 25 = 75,072, so painting it has to
  // read past the end.
  QTest::keyClick(&table(), Qt::Key_End, Qt::ControlModifier);
  // Paints at once, which makes the short read happen here; the events processed next give the
  // banner the chance to appear.
  table().viewport()->repaint();
  QApplication::processEvents();
  ASSERT_NE(view->changedBanner(), nullptr);
  EXPECT_TRUE(view->changedBanner()->isVisible());
  EXPECT_EQ(view->changedBanner()->text(),
            "“PEOPLE.DBF” changed on disk after Vellumrix read it. Choose Reload to see it as it is now.");
  EXPECT_EQ(table().rowCount(), 3000) << "never reloaded on its own";

  QTest::mouseClick(view->changedBanner()->button(), Qt::LeftButton);
  app.settle();
  rebuild();
  EXPECT_EQ(cardValue(records), "2");
  EXPECT_EQ(view->changedBanner(), nullptr);
}

// A larger table written over the file in place: the reads are not short, only its size tells,
// asked in the background once the window is activated (the user comes back from the program
// that wrote it).
TEST_F(TableViewTest, ATableRewrittenLargerInPlaceShowsTheChangedBannerOnceTheWindowIsActivated) {
  show(citizens(30));
  GridView& grid = table();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(1, 1)).center());
  app.settle();
  ASSERT_EQ(view->inspector()->valueTexts(), (QStringList{"name1", "Town1"}));
  // The first 30 records come out the same as before, so reading them again shows no difference.
  writeFile(app.folder / "PEOPLE.DBF", citizens(3000));
  table().viewport()->repaint();
  QApplication::processEvents();
  app.settle();
  ASSERT_EQ(view->changedBanner(), nullptr) << "a paint reads no size from the disk";
  // Sent by hand, so the test does not depend on the desktop really activating the window.
  QEvent activation(QEvent::WindowActivate);
  QApplication::sendEvent(view->window(), &activation);
  app.settle();
  ASSERT_NE(view->changedBanner(), nullptr);
  EXPECT_EQ(table().rowCount(), 30) << "never reloaded on its own";
  // The size check has ended by now; this second wait is for the inspector, which reads its record
  // again as a result.
  app.settle();
  EXPECT_TRUE(view->inspector()->valueTexts().startsWith("(changed on disk)")) << "the record read again";
}

TEST_F(TableViewTest, ATableWithoutNotesShowsNoBanner) {
  show(citizens(3));
  EXPECT_TRUE(view->banners().empty());
  EXPECT_TRUE(view->findChildren<Banner*>().isEmpty());
}

// MARK: Ask bar slot

TEST(AskSlotRule, AskBarWhileAskingIsPossibleElseTheFilterLineWhileFiltered) {
  using Slot = TableFileView::AskSlot;
  const auto available = ai::AIAvailability::available();
  const auto unavailable = ai::AIAvailability::unavailable(ai::AIUnavailableReason::olderMacOS);
  // The arguments are the asking setting, the availability and whether a filter is in force. The
  // ask bar wins over the filter line, which appears only when asking is impossible and a filter
  // is set.
  EXPECT_EQ(TableFileView::askSlot(true, available, false), Slot::askBar);
  EXPECT_EQ(TableFileView::askSlot(true, available, true), Slot::askBar);
  EXPECT_EQ(TableFileView::askSlot(false, available, true), Slot::filterLine);
  EXPECT_EQ(TableFileView::askSlot(true, unavailable, true), Slot::filterLine);
  EXPECT_EQ(TableFileView::askSlot(true, unavailable, false), Slot::none);
  EXPECT_EQ(TableFileView::askSlot(false, available, false), Slot::none);
}

TEST_F(TableViewTest, TheSlotFollowsTheSettingsTheModelAndTheFilter) {
  show(citizens(20));
  EXPECT_EQ(view->currentAskSlot(), TableFileView::AskSlot::none) << "the model is unavailable here";
  doc->grid()->setFilter(RecordFilter{{{0, RecordFilter::Op::contains, "name1", std::nullopt}}, true});
  EXPECT_EQ(view->currentAskSlot(), TableFileView::AskSlot::filterLine);
  EXPECT_NE(qobject_cast<FilterLine*>(view->askSlotWidget()), nullptr);
  // Provider and model are set to the same status, so reading the availability again would not
  // undo the change.
  app.ai->current = ai::AIAvailability::available();
  app.model->setAIStatus(ai::AIAvailability::available());
  EXPECT_EQ(view->currentAskSlot(), TableFileView::AskSlot::askBar);
  EXPECT_NE(qobject_cast<AskBar*>(view->askSlotWidget()), nullptr);
  AppSettings off = app.model->settings();
  off.askAI = false;
  app.model->setSettings(off);
  // Asking is now off, and a filter still in force would bring the filter line back; an empty slot
  // therefore shows that the filter is gone.
  EXPECT_EQ(view->currentAskSlot(), TableFileView::AskSlot::none) << "turning asking off clears the filter";
}

// MARK: Empty state

TEST_F(TableViewTest, EmptyStateSaysNoRecordsOrNoMatchesOnceNothingIsComputing) {
  show(citizens(0));
  ASSERT_TRUE(view->emptyState()->isVisible());
  EXPECT_EQ(view->emptyState()->title(), "No Records");
  QTest::keyClicks(view->searchField(), "  ");
  app.settle();
  EXPECT_EQ(view->emptyState()->title(), "No Matches") << "blanks alone are a search on an empty table";

  // Replaces the file and the view, so the blanks typed above do not carry over.
  show(citizens(40), "FORTY.DBF");
  EXPECT_FALSE(view->emptyState()->isVisible());
  QTest::keyClicks(view->searchField(), "nothing");
  // Checked before settle(), while the search is still running and its result is not yet known.
  EXPECT_FALSE(view->emptyState()->isVisible()) << "no empty state while computing";
  app.settle();
  EXPECT_TRUE(view->emptyState()->isVisible());
  EXPECT_EQ(view->emptyState()->title(), "No Matches");
  saveGrab(*view, "table-no-matches");
}

// MARK: Inspector and grid together

TEST_F(TableViewTest, SelectingARowInspectsItAndTheInspectorFollowsTheModelFlag) {
  show(citizens(30, 0, 3));
  GridView& grid = table();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(1, 1)).center());
  // Rows count only what is shown, while the selection is a record number from 0: with records 0
  // to 2 hidden, row 1 is record 4, titled "Record 5" because titles count from 1.
  EXPECT_EQ(doc->grid()->selection(), 4) << "row 1 shows record 4 while 3 deleted are hidden";
  app.settle();
  EXPECT_EQ(view->inspector()->title(), "Record 5");
  EXPECT_EQ(view->inspector()->valueTexts(), (QStringList{"name4", "Town4"}));

  // A search that hides the record leaves no row selected, and the record in the inspector.
  QTest::keyClicks(view->searchField(), "name2");
  app.settle();
  EXPECT_EQ(grid.selectedRow(), std::nullopt);
  // The selection belongs to the document and not to the grid's rows, so it outlasts a search that
  // hides the record.
  EXPECT_EQ(doc->grid()->selection(), 4);
  EXPECT_EQ(view->inspector()->title(), "Record 5");

  app.model->setShowInspector(false);
  EXPECT_FALSE(view->inspectorColumn()->isInspectorShown());
  app.model->setShowInspector(true);
  EXPECT_TRUE(view->inspectorColumn()->isInspectorShown());
}

TEST_F(TableViewTest, EveryKindOfFieldReadsInTheGridAndInFullInTheInspector) {
  std::vector<std::vector<std::string>> rows;
  const char* names[] = {"Ada Whitfield", "Bruno Castellanos", "Chiara Benedetti", "Dmitri Volkov", "Elif Sahin"};
  for (int i = 0; i < 60; ++i) {
    // Record 2 gives 19870305, 1074.50 and T; record 4 is the first deleted one and gives
    // 19870505, 1148.50 and T. These are the two records checked below.
    rows.push_back({(i % 9 == 4 ? "*" : "") + std::string(names[i % 5]), "Town " + std::to_string(i),
                    std::to_string(19870105 + i * 100), std::to_string(1000 + i * 37) + ".50", i % 3 ? "T" : "F"});
  }
  show(dbfBytes({{"NAME", 'C', 28}, {"CITY", 'C', 16}, {"SINCE", 'D', 8}, {"BALANCE", 'N', 10, 2}, {"ACTIVE", 'L', 1}},
                rows),
       "KINDS.DBF");
  // With deleted records shown, row and record numbers agree; otherwise row 4 would be record 5
  // and not the deleted one.
  QTest::mouseClick(view->showDeletedBox(), Qt::LeftButton, {}, QPoint(6, view->showDeletedBox()->height() / 2));
  app.settle();
  GridView& grid = table();
  // The first field stands in column 1, so SINCE, BALANCE and ACTIVE are columns 3 to 5.
  EXPECT_EQ(grid.model()->index(2, 3).data().toString(), "1987-03-05");
  EXPECT_EQ(grid.model()->index(2, 4).data().toString(), "1074.50");
  EXPECT_EQ(grid.model()->index(2, 5).data().toString(), "Yes");
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(4, 1)).center());
  app.settle();
  EXPECT_EQ(view->inspector()->title(), "Record 5");
  EXPECT_TRUE(view->inspector()->showsDeletedChip());
  EXPECT_EQ(view->inspector()->valueTexts(), (QStringList{"Elif Sahin", "Town 4", "1987-05-05", "1148.50", "Yes"}));
  saveGrab(*view, "table-record-inspected");
}

TEST_F(TableViewTest, DataShowsAsPlainText) {
  show(dbfBytes({{"<i>N</i>", 'C', 12}}, {{"<b>bold</b>"}}));
  EXPECT_EQ(table().model()->headerData(1, Qt::Horizontal).toString(), "<i>N</i>");
  doc->grid()->setSelection(0);
  app.settle();
  EXPECT_EQ(view->inspector()->fieldNames(), QStringList{"<i>N</i>"});
  EXPECT_EQ(view->inspector()->valueTexts(), QStringList{"<b>bold</b>"});
  for (QLabel* label : view->findChildren<QLabel*>()) {
    if (label->text().contains('<')) {
      // A QLabel guesses the format by default and would draw such text as bold or italic; plain
      // text keeps the file's data as it was written.
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
  }
}

// MARK: Small shared views

TEST(SharedViews, ChipCardAndBannerShowTheirTextsAsGiven) {
  Chip withSymbol(QStringLiteral("dBase III"), Tint::indigo, "tablecells");
  Chip plain(QStringLiteral("dBase III"), Tint::indigo);
  EXPECT_EQ(withSymbol.sizeHint().height(), plain.sizeHint().height());
  EXPECT_GT(withSymbol.sizeHint().width(), plain.sizeHint().width());
  EXPECT_EQ(withSymbol.accessibleName(), "dBase III");

  StatCard card(QStringLiteral("Records"), QStringLiteral("1,204 / 5,000"), "list.number", Tint::accent);
  EXPECT_EQ(card.accessibleName(), "Records, 1,204 / 5,000");
  showAt(card, 200, 80);
  // Taken while the value still fits at full size, to show later that shrinking the text leaves
  // the height alone.
  const int height = card.height();
  EXPECT_DOUBLE_EQ(card.valueLabel()->fittedPointSize(), card.valueLabel()->font().pointSizeF());
  card.setValue(QStringLiteral("123,456,789 / 987,654,321"));
  card.resize(150, height);
  QApplication::processEvents();
  // The text shrinks to 70 % of its font size at the least, 14 points for a 20-point font; what
  // still does not fit is elided.
  EXPECT_NEAR(card.valueLabel()->fittedPointSize(), card.valueLabel()->font().pointSizeF() * 0.7, 0.01);
  EXPECT_TRUE(card.valueLabel()->isElided());
  EXPECT_EQ(card.height(), height) << "the card keeps its height";

  int runs = 0;
  Banner banner(QStringLiteral("A long note that wraps onto several lines in a narrow window, as notes do."),
                "exclamationmark.triangle.fill", Tint::orange,
                Banner::Action{QStringLiteral("Reload"), [&] { ++runs; }});
  showAt(banner, 300, 120);
  ASSERT_NE(banner.button(), nullptr);
  QTest::mouseClick(banner.button(), Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  Banner quiet(QStringLiteral("No action"), "exclamationmark.triangle.fill", Tint::orange);
  // Without an action there is no button, so callers have to expect a null pointer here.
  EXPECT_EQ(quiet.button(), nullptr);
  saveGrab(banner, "banner-wrapping");
}

TEST(SharedViews, StatisticsWrapOntoMoreLinesRatherThanCutAnything) {
  StatRow row(10);
  for (const char* title : {"Records", "Fields", "Deleted", "Last updated"}) {
    row.addCard(new StatCard(QString::fromUtf8(title), QStringLiteral("1,000"), "calendar", Tint::accent));
  }
  auto* accessory = new QLabel(QStringLiteral("A control that wants to be seen whole"));
  row.addCard(new StatCard(QStringLiteral("Code page"), QStringLiteral("Windows Central Europe"), "calendar",
                           Tint::accent, accessory));
  // Counts the lines of cards by their different top edges; placesAt() works out the places for a
  // width without the row being resized.
  const auto lines = [&row](int width) {
    std::set<int> tops;
    for (const QRect& place : row.placesAt(width)) tops.insert(place.top());
    return tops.size();
  };
  EXPECT_EQ(lines(2000), 1u);
  EXPECT_EQ(row.heightForWidth(2000), row.sizeHint().height());
  for (int width : {300, 460, 600}) {
    SCOPED_TRACE(width);
    EXPECT_GT(lines(width), 1u);
    const std::vector<QRect> places = row.placesAt(width);
    for (std::size_t i = 0; i < places.size(); ++i) {
      // A card moves to another line rather than become narrower than its ideal width.
      EXPECT_GE(places[i].width(), row.cards()[i]->idealWidth()) << "card " << i;
      EXPECT_GE(places[i].left(), 0);
      // QRect::right() is the last pixel inside the rectangle, so the largest value allowed in a
      // row 300 wide is 299.
      EXPECT_LE(places[i].right(), width - 1);
      if (i > 0 && places[i].top() == places[i - 1].top()) {
        EXPECT_GT(places[i].left(), places[i - 1].right());
      }
    }
    // The bottom is also an inclusive pixel: if the last card ends at pixel 169, the row needs a
    // height of 170.
    EXPECT_EQ(row.heightForWidth(width), places.back().bottom() + 1);
  }
  // Shown for real at the height the row asked for, to check that the control inside the card gets
  // its full width as well.
  showAt(row, 460, row.heightForWidth(460));
  EXPECT_GE(accessory->width(), accessory->sizeHint().width());
}

}  // namespace
}  // namespace vx::views
