// The views that tell the user what they have: the start view, the information card, the
// welcome sheet and the help window, driven as a user drives them.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <ctime>

#include "Vellumrix/BuildSettings.h"
#include "Vellumrix/Model/AskingOffer.h"
#include "Vellumrix/Platform/Workspace.h"
#include "Vellumrix/Shell/AppIcon.h"
#include "Vellumrix/Shell/ProgramBundle.h"
#include "Vellumrix/Views/HelpView.h"
#include "Vellumrix/Views/InfoView.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/MainView.h"
#include "Vellumrix/Views/Parts.h"
#include "Vellumrix/Views/ProminentButton.h"
#include "Vellumrix/Views/StartView.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/WelcomeView.h"
#include "Vellumrix/Views/WindowOpening.h"
#include "support/ViewTesting.h"

namespace vx::views {
namespace {

using ai::AIAvailability;
using ai::AIUnavailableReason;
using testing::AppHarness;
using testing::saveGrab;
using testing::showAt;

// The program's window icon, as the shell sets it, for the start view and the sheet.
class GuideViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QApplication::setWindowIcon(shell::appIcon());
    // The workspace is installed for the whole process. The fake one records the addresses it is
    // asked to open, which the help links are checked against.
    platform::Workspace::install(workspace);
  }
  // Puts the real workspace back, so that no later test in this process talks to this fixture's
  // fake.
  void TearDown() override { platform::Workspace::install(std::make_shared<platform::QtWorkspace>()); }

  // The views of the derived fixtures refer to this harness's model. As a member of the base class
  // it is destroyed after them.
  AppHarness app;
  std::shared_ptr<platform::FakeWorkspace> workspace = std::make_shared<platform::FakeWorkspace>();
};

QStringList qstrings(std::initializer_list<const char*> texts) {
  QStringList list;
  // The texts hold curly quotes, ellipses and dots, so they are read as UTF-8 explicitly.
  for (const char* text : texts) list << QString::fromUtf8(text);
  return list;
}

// Where Tab stops in the window, once round from the focus it has now.
std::vector<QWidget*> tabStops(QWidget& window) {
  // Qt reports a focus widget only while a window of the program is active, so without this the
  // list could come back empty.
  window.activateWindow();
  QApplication::processEvents();
  std::vector<QWidget*> stops;
  // Ends when the focus is lost or comes back to a widget already listed, with 40 presses as a
  // bound. From A, a round of A, B, A gives {A, B}. A widget that keeps Tab for itself counts as a
  // repeat and ends the round as well.
  for (int press = 0; press < 40 && QApplication::focusWidget(); ++press) {
    QWidget* focused = QApplication::focusWidget();
    if (std::find(stops.begin(), stops.end(), focused) != stops.end()) break;
    stops.push_back(focused);
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  return stops;
}

// No Tab stop is a scroll area: a reader would hear an unnamed filler there, and see nothing.
void expectNoScrollAreaAmong(const std::vector<QWidget*>& stops) {
  // An empty list would pass the loop below without checking anything.
  EXPECT_FALSE(stops.empty());
  // The cast matches QScrollArea and its subclasses only. A QListWidget derives from
  // QAbstractScrollArea instead, so the help window's topic list is a legitimate stop.
  for (QWidget* stop : stops) EXPECT_EQ(qobject_cast<QScrollArea*>(stop), nullptr) << stop->metaObject()->className();
}

// MARK: Information card

RecordingInfo recording(const std::function<void(RecordingInfo&)>& fill) {
  // Starts from an empty RecordingInfo, so a case states only the fields it is about and the rest
  // stay unset. It returns a value so that it can stand inside the tables of cases below.
  RecordingInfo made;
  fill(made);
  return made;
}

// Noon, local time, on a day: the card shows the local date.
std::chrono::system_clock::time_point localNoon(int year, int month, int day) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0: 4 March 2024 becomes 124, 2 and 4.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  // A negative value lets mktime decide whether summer time applies on that day. Noon leaves room
  // on both sides, so an hour's difference could not move the date.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Holds what a card shows, both as expected in the tables and as read back from the view, so that
// the two can be compared field by field.
struct ShownCard {
  std::string symbol;
  QString kindChip;
  Tint kindTint;
  QString supportChip;
  Tint supportTint;
  std::string supportSymbol;
  QString heading;
  QStringList paragraphs;
  QStringList cards;  // "Title: value"
};

class InfoViewTest : public GuideViewsTest {
 protected:
  InfoView& show(const ComingInfo& info, const std::string& name = "file") {
    // A test may call show many times: the new card replaces the one before, so a reference or
    // widget pointer from an earlier call must not be used afterwards.
    file = std::make_shared<OpenedFile>(app.executor, app.folder / name);
    view = std::make_unique<InfoView>(file, info);
    showAt(*view, 780, 620);
    return *view;
  }
  // Reads the texts, colours and symbols from the widgets of the card shown last, so show has to
  // come first. The symbols are copied into strings that outlive the view.
  ShownCard shown() const {
    ShownCard card{std::string(view->icon()->symbol()),
                   view->kindChip()->text(),
                   view->kindChip()->color(),
                   view->supportChip()->text(),
                   view->supportChip()->color(),
                   std::string(view->supportChip()->symbol()),
                   view->shownHeading(),
                   view->shownParagraphs(),
                   {}};
    for (StatCard* stat : view->cards()) card.cards << stat->title() + ": " + stat->value();
    return card;
  }

  // Declared before the view, so the view goes first when the fixture is destroyed.
  std::shared_ptr<OpenedFile> file;
  std::unique_ptr<InfoView> view;
};

// The access and media texts stand here because two kinds of file each are expected to show them
// word for word.
const char* const accessParagraph1 =
    "Vellumrix recognises Access databases and shows their version, but doesn’t open their tables.";
const char* const accessParagraph2 =
    "To get the data out: in Access on a PC, export each table (External Data › Export) to Excel, a text file or, in "
    "the versions that offer it, dBase (.dbf). Vellumrix opens the dBase tables, with search, sorting and export.";
const char* const mediaParagraph1 =
    "Vellumrix recognises Windows Media Center recordings and shows what a .dvr-ms file says about itself (title, "
    "channel, length), but doesn’t play or convert them.";
const char* const mediaParagraph2 =
    "Recordings Windows marked as copy-protected (many premium-channel shows) can’t be converted by any app.";

TEST_F(InfoViewTest, EachKindShowsItsIconChipsFactsAndExplanation) {
  const auto day = localNoon(2024, 3, 4);
  // Each kind gets the same size and date and no details. The cases that need a version or a
  // recording add it to the result.
  auto info = [day](FileKind kind) { return ComingInfo{kind, 12'345, day, {}, {}, {}}; };
  auto withAccess = info(FileKind::access(AccessVersion::jet4));
  // The version is given both in the kind and in its own field, and the expected card also shows
  // it in two places: the kind chip and a Version card.
  withAccess.accessVersion = AccessVersion::jet4;
  auto mpp8 = info(FileKind::of(FileKind::Kind::projectMPP));
  mpp8.mppVersion = MPPVersion::mpp8;
  // A copy of the other plan with nothing but the version changed, so any difference between the
  // two cards comes from it.
  auto mpp14 = mpp8;
  mpp14.mppVersion = MPPVersion::mpp14;
  auto dvrms = info(FileKind::of(FileKind::Kind::mediaCenterDVRMS));
  dvrms.recording = recording([](RecordingInfo& r) {
    r.title = "Evening News";
    // 5400 seconds is expected as a Length card of 1h 30m. The title adds no card.
    r.duration = 5400;
  });

  const QString recognised = "Recognised, not opened";
  const QString notOpened = "Not a file Vellumrix opens";
  // The two cards each case starts with. Cards for details come after them, which is why the cases
  // append to this list.
  const QStringList sizeAndDate = {"Size: 12 KB", "Last changed: Mar 4, 2024"};
  // Builds the input and the expected card together for the formats that are merely named. They
  // share the gray chips, the heading and the cards, so only symbol, name and advice vary.
  const auto other = [&](OtherFormat format, const char* symbol, const char* name, const char* advice) {
    return std::pair{info(FileKind::other(format)), ShownCard{symbol, name, Tint::gray, "Not supported", Tint::gray,
                                                              "nosign", notOpened, qstrings({advice}), sizeAndDate}};
  };
  const std::vector<std::pair<ComingInfo, ShownCard>> cases = {
      {withAccess,
       {"tablecells", "Microsoft Access 2000–2003 (Jet 4)", Tint::orange, "Recognised", Tint::orange, "eye", recognised,
        qstrings({accessParagraph1, accessParagraph2}),
        sizeAndDate + QStringList{"Version: Access 2000–2003 (Jet 4)"}}},
      {info(FileKind::access(std::nullopt)),
       {"tablecells", "Microsoft Access database", Tint::orange, "Recognised", Tint::orange, "eye", recognised,
        qstrings({accessParagraph1, accessParagraph2}), sizeAndDate}},
      {info(FileKind::of(FileKind::Kind::projectMPX)),
       {"chart.bar.doc.horizontal", "Microsoft Project MPX", Tint::orange, "Recognised", Tint::orange, "eye",
        recognised,
        qstrings({"Vellumrix recognises MPX files (from Project 98 and earlier) but doesn’t open them.",
                  "Microsoft Project on a PC can open the MPX file and save it as XML, which Vellumrix opens."}),
        sizeAndDate}},
      {mpp8,
       {"chart.bar.doc.horizontal", "Microsoft Project plan (.mpp)", Tint::orange, "Recognised", Tint::orange, "eye",
        recognised,
        qstrings({"Vellumrix recognises .mpp plans and shows which Project version saved them, but doesn’t open them.",
                  "On a PC with Project, choose File › Save As › XML: Vellumrix opens that file with a Gantt chart "
                  "and a task table."}),
        sizeAndDate + QStringList{"Saved by: Project 98"}}},
      {mpp14,
       {"chart.bar.doc.horizontal", "Microsoft Project plan (.mpp)", Tint::orange, "Recognised", Tint::orange, "eye",
        recognised,
        qstrings({"Vellumrix recognises .mpp plans and shows which Project version saved them, but doesn’t open them.",
                  "On a PC with Project, choose File › Save As › XML: Vellumrix opens that file with a Gantt chart "
                  "and a task table."}),
        sizeAndDate + QStringList{"Saved by: Project 2010 or later"}}},
      {info(FileKind::of(FileKind::Kind::mediaCenterWTV)),
       {"play.rectangle", "Windows Media Center recording (.wtv)", Tint::orange, "Recognised", Tint::orange, "eye",
        recognised, qstrings({mediaParagraph1, mediaParagraph2}), sizeAndDate}},
      {dvrms,
       {"play.rectangle", "Windows Media Center recording (.dvr-ms)", Tint::orange, "Recognised", Tint::orange, "eye",
        recognised, qstrings({mediaParagraph1, mediaParagraph2}), sizeAndDate + QStringList{"Length: 1h 30m"}}},
      other(OtherFormat::excel97, "doc", "Excel 97–2003 workbook (.xls)",
            "LibreOffice Calc opens old Excel workbooks: open it with Calc."),
      other(OtherFormat::word97, "doc", "Word 97–2003 document (.doc)", "LibreOffice Writer opens this document."),
      other(OtherFormat::windowsWrite, "doc", "Windows Write document (.wri)",
            "LibreOffice Writer opens this document."),
      other(OtherFormat::powerPoint97, "doc", "PowerPoint 97–2003 (.ppt)",
            "LibreOffice Impress opens old PowerPoint files."),
      other(OtherFormat::outlookPST, "doc", "Outlook data file (.pst)",
            "Outlook data files aren’t something Vellumrix plans to open."),
      other(OtherFormat::windowsMedia, "play.rectangle", "Windows Media file (.wmv/.wma)",
            "Vellumrix doesn’t play or convert Windows Media files."),
      other(OtherFormat::lotus123, "doc", "Lotus 1-2-3 worksheet", "Vellumrix doesn’t open this format."),
      {info(FileKind::of(FileKind::Kind::unknown)),
       {"questionmark.square.dashed", "Unknown file", Tint::gray, "Not supported", Tint::gray, "nosign",
        "Vellumrix can’t tell what this file is",
        qstrings({"It doesn’t start like any of the formats Vellumrix knows. Vellumrix opens dBase, FoxPro and Clipper "
                  "tables (.dbf) and Project XML plans, and recognises Access, Project .mpp and Media Center files."}),
        sizeAndDate}},
  };
  for (const auto& [comingInfo, expected] : cases) {
    // Shows a fresh card for each case, so nothing from the kind before can linger in the values
    // read next.
    show(comingInfo);
    const ShownCard card = shown();
    // The kind's name labels each failure. The fields are compared one at a time so that a failure
    // also tells which one differs.
    const std::string kind = expected.kindChip.toStdString();
    EXPECT_EQ(card.symbol, expected.symbol) << kind;
    EXPECT_EQ(card.kindChip, expected.kindChip) << kind;
    EXPECT_EQ(card.kindTint, expected.kindTint) << kind;
    EXPECT_EQ(card.supportChip, expected.supportChip) << kind;
    EXPECT_EQ(card.supportTint, expected.supportTint) << kind;
    EXPECT_EQ(card.supportSymbol, expected.supportSymbol) << kind;
    EXPECT_EQ(card.heading, expected.heading) << kind;
    EXPECT_EQ(card.paragraphs, expected.paragraphs) << kind;
    EXPECT_EQ(card.cards, expected.cards) << kind;
  }
  // A dBase table has no explanation: these paragraphs are for files that Vellumrix doesn't open.
  EXPECT_EQ(InfoView::paragraphs(FileKind::dbf(DBFFlavor::dBase3)), std::vector<QString>{});
}

TEST_F(InfoViewTest, TheRecordingSectionNeedsSomethingToList) {
  struct Case {
    const char* name;
    // Each case pairs a recording with the rows, banner and cards it should lead to. Rows are
    // compared in order.
    RecordingInfo recording;
    std::vector<std::pair<QString, QString>> rows;  // none: no section
    bool banner;
    QStringList cards;
  };
  const std::vector<Case> cases = {
      {"title and length",
       recording([](RecordingInfo& r) {
         r.title = "Evening News";
         r.duration = 45;
       }),
       {{"Title", "Evening News"}},
       false,
       {"Length: 45s"}},
      {"everything",
       recording([](RecordingInfo& r) {
         // The fields are set in another order than the rows are expected in: the summary is set
         // third but listed last, as "About".
         r.title = "Evening News";
         r.episode = "Part 2";
         r.summary = "Headlines.";
         r.channel = "WXYZ";
         // The broadcast time is expected exactly as the file gives it, without being turned into
         // a local date.
         r.broadcast = "2009-11-02T18:00:00Z";
       }),
       {{"Title", "Evening News"},
        {"Episode", "Part 2"},
        {"Channel", "WXYZ"},
        {"First aired", "2009-11-02T18:00:00Z"},
        {"About", "Headlines."}},
       false,
       {}},
      {"summary only", recording([](RecordingInfo& r) { r.summary = "Headlines."; }), {}, false, {}},
      {"first aired only", recording([](RecordingInfo& r) { r.broadcast = "2009-11-02"; }), {}, false, {}},
      {"copy protection only", recording([](RecordingInfo& r) { r.copyProtected = true; }), {}, false, {}},
      {"an empty title", recording([](RecordingInfo& r) { r.title = ""; }), {}, false, {}},
      {"an empty title with an episode",
       recording([](RecordingInfo& r) {
         r.title = "";
         r.episode = "Part 2";
       }),
       {{"Episode", "Part 2"}},
       false,
       {}},
      {"title and copy protection",
       recording([](RecordingInfo& r) {
         r.title = "Film";
         r.copyProtected = true;
       }),
       {{"Title", "Film"}},
       true,
       {}},
      {"length only", recording([](RecordingInfo& r) { r.duration = 3600; }), {}, false, {"Length: 1h"}},
  };
  for (const Case& c : cases) {
    // Size and date are left out, so the only card there can be is the one for the length.
    show(ComingInfo{FileKind::of(FileKind::Kind::mediaCenterDVRMS), {}, {}, {}, {}, c.recording});
    // The section is expected when there is a row to list or when the recording has a length.
    EXPECT_EQ(view->hasRecordingSection(), !c.rows.empty() || c.recording.duration) << c.name;
    EXPECT_EQ(view->recordingRows(), c.rows) << c.name;
    EXPECT_EQ(view->banner() != nullptr, c.banner) << c.name;
    EXPECT_EQ(shown().cards, c.cards) << c.name;
    // The general explanation stays at two paragraphs whatever the recording says about itself.
    EXPECT_EQ(shown().paragraphs.size(), 2) << c.name;
  }
  ASSERT_NE(view, nullptr);
  // Index 7 is the case "title and copy protection", the one with a banner. Inserting a case
  // before it means changing this index.
  show(ComingInfo{FileKind::of(FileKind::Kind::mediaCenterDVRMS), {}, {}, {}, {}, cases[7].recording});
  EXPECT_EQ(view->banner()->text(),
            "Windows marked this recording as copy-protected. Protected recordings can only be played by the Media "
            "Center that recorded them.");
  EXPECT_EQ(view->banner()->button(), nullptr);
}

TEST_F(InfoViewTest, LengthsAreCutNotRounded) {
  // Fractions are dropped: 59.99 stays 59s and does not become 1m. Parts that are zero are left
  // out, and from an hour up the seconds are too, so 7199 is 1h 59m. Negative and NaN lengths give
  // no text, and a huge one stops at a fixed ceiling of 2.5 million million hours.
  const std::vector<std::pair<double, std::string>> cases = {{45, "45s"},        {0, "0s"},
                                                             {59.99, "59s"},     {60, "1m"},
                                                             {61, "1m 1s"},      {3599.9, "59m 59s"},
                                                             {3600, "1h"},       {3660, "1h 1m"},
                                                             {5400, "1h 30m"},   {7199, "1h 59m"},
                                                             {360'000, "100h"},  {-1, ""},
                                                             {std::nan(""), ""}, {1e300, "2,500,000,000,000h"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(InfoView::lengthText(seconds), text) << seconds;
  // The longest a file can state: 2^64 tenths of a microsecond.
  EXPECT_EQ(InfoView::lengthText(1844674407370.9551616), "512,409,557h 36m");
}

TEST_F(InfoViewTest, NoSizeOrDateShowsNoCardsButTheHeaderAndExplanation) {
  // The file name looks like markup on purpose: it has to appear letter for letter.
  show(ComingInfo{FileKind::access(std::nullopt), {}, {}, {}, {}, {}}, "<img src=x>.mdb");
  EXPECT_TRUE(view->cards().empty());
  EXPECT_EQ(view->fileName(), "<img src=x>.mdb");
  EXPECT_EQ(view->kindChip()->text(), "Microsoft Access database");
  EXPECT_EQ(view->shownParagraphs().size(), 2);
  // Plain text is required of every label, since a QLabel left to detect the format itself would
  // render a name or value that looks like HTML.
  for (QLabel* label : view->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(InfoView::lastChangedText(localNoon(2024, 3, 4)), "Mar 4, 2024");
}

TEST_F(InfoViewTest, RecordingValuesCanBeSelected) {
  show(ComingInfo{FileKind::of(FileKind::Kind::mediaCenterDVRMS),
                  2'000'000'000,
                  localNoon(2009, 11, 2),
                  {},
                  {},
                  recording([](RecordingInfo& r) {
                    r.title = "<b>Evening</b> News";
                    r.channel = "WXYZ";
                    r.duration = 1800;
                  })},
       "Evening News_WXYZ_2009_11_02_18_00_00.dvr-ms");
  // The labels that hold values share this object name, which sets them apart from their captions.
  const auto values = view->findChildren<QLabel*>(QStringLiteral("recordingValue"));
  // Title and channel. The length is shown as a card and not as a row.
  ASSERT_EQ(values.size(), 2);
  EXPECT_EQ(values[0]->text(), "<b>Evening</b> News");
  EXPECT_TRUE(values[0]->textInteractionFlags() & Qt::TextSelectableByMouse);
  // Selecting by keyboard matters as well as by mouse, for those who copy a value without a
  // pointer.
  EXPECT_TRUE(values[0]->textInteractionFlags() & Qt::TextSelectableByKeyboard);
  // The content stays at most 760 wide at the leading edge of a wide detail.
  showAt(*view, 1200, 600);
  // The widget the view scrolls may be as wide as the window, so the limit is checked on its
  // direct child, which holds the content.
  const QWidget* content = view->widget()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(content, nullptr);
  EXPECT_LE(content->width(), 760);
  EXPECT_EQ(content->x(), 0);
}

// The cards of scripts/screenshots.sh, as the tests see them.
TEST_F(InfoViewTest, Screenshots) {
  show(ComingInfo{FileKind::of(FileKind::Kind::mediaCenterDVRMS),
                  2'147'483'648,
                  localNoon(2009, 11, 2),
                  {},
                  {},
                  recording([](RecordingInfo& r) {
                    r.title = "Evening News";
                    r.episode = "Budget special";
                    r.summary = "Headlines, weather.";
                    r.channel = "WXYZ";
                    r.broadcast = "2009-11-02T18:00:00Z";
                    r.duration = 3540;
                    r.copyProtected = true;
                  })},
       "Evening News_WXYZ_2009_11_02_18_00_00.dvr-ms");
  saveGrab(*view, "info-dvrms");
  show(
      ComingInfo{FileKind::access(AccessVersion::jet4), 1'245'184, localNoon(2004, 6, 18), AccessVersion::jet4, {}, {}},
      "A very long name of an Access database file that goes on and on_without_any_spaces_at_all_2004.mdb");
  saveGrab(*view, "info-access-long-name");
}

// MARK: Start view

class StartViewTest : public GuideViewsTest {
 protected:
  StartView& show(int width, int height = 700) {
    view = std::make_unique<StartView>(*app.model);
    showAt(*view, width, height);
    return *view;
  }
  // Cards per row, top to bottom.
  std::vector<int> rows() const {
    // Goes through the cards in their order and starts a new row whenever y changes. It relies on
    // the cards being listed from left to right, top to bottom: y values 0, 0, 0, 104, 104 give
    // {3, 2}.
    std::vector<int> counts;
    // No card has this y, so the first one always opens a row and back() is never called on an
    // empty list.
    int y = -1;
    for (QWidget* card : view->cards()) {
      if (card->y() != y) counts.push_back(0);
      y = card->y();
      ++counts.back();
    }
    return counts;
  }

  std::unique_ptr<StartView> view;
};

TEST_F(StartViewTest, TabStopsAtOpenAndAtNoScrollArea) {
  show(1000);
  // The round begins at the button, so it has to have the focus before tabStops presses Tab for
  // the first time.
  view->openButton()->setFocus(Qt::TabFocusReason);
  const std::vector<QWidget*> stops = tabStops(*view);
  expectNoScrollAreaAmong(stops);
  // The format cards only inform: they take no focus, which leaves the button as the single stop.
  EXPECT_EQ(stops, std::vector<QWidget*>{view->openButton()});
}

TEST_F(StartViewTest, ColumnsFollowTheWidth) {
  // Both sides of each threshold are tried. From two columns to three takes 778 - 536 = 242 more,
  // and there are never more than three, however wide the view.
  for (const auto& [width, columns] :
       std::vector<std::pair<int, int>>{{300, 1}, {535, 1}, {536, 2}, {777, 2}, {778, 3}, {2000, 3}}) {
    EXPECT_EQ(StartView::columnsForWidth(width), columns) << width;
  }
  for (const auto& [width, counts] :
       std::vector<std::pair<int, std::vector<int>>>{{420, {1, 1, 1, 1, 1}}, {680, {2, 2, 1}}, {1000, {3, 2}}}) {
    show(width);
    EXPECT_EQ(rows(), counts) << width;
    const int cardWidth = view->cards().front()->width();
    EXPECT_GE(cardWidth, 230) << width;
    for (QWidget* card : view->cards()) {
      // One pixel of difference is allowed, as a width does not always divide evenly among the
      // columns.
      EXPECT_NEAR(card->width(), cardWidth, 1) << width;
      EXPECT_GE(card->height(), 92) << width;
    }
    // The cards' parent is the grid itself. Its width is limited even where the view has more
    // room.
    const QRect grid = view->cards().front()->parentWidget()->geometry();
    EXPECT_LE(grid.width(), 760) << width;
    saveGrab(*view, QStringLiteral("start-%1").arg(width));
  }
}

TEST_F(StartViewTest, NarrowedUnderAScrollBarEverythingStaysInsideWhatIsVisible) {
  // The detail's share of a window made 760 wide after it opened at 1000, too low for the cards.
  StartView& v = show(750, 560);
  v.resize(508, 560);
  // One pass is not enough to settle: a layout can post another when the scroll bar appears, so
  // the event loop is run several times.
  for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
  // Without the scroll bar the situation this test is about would not have arisen.
  ASSERT_TRUE(v.verticalScrollBar()->isVisible());
  const QRect visible = v.viewport()->rect();
  // Checks both ends of a widget in viewport coordinates. The last pixel is at width - 1 because
  // QRect::right() names the last column inside the rectangle.
  const auto inside = [&](const QWidget* w) {
    return visible.left() <= w->mapTo(v.viewport(), QPoint(0, 0)).x() &&
           w->mapTo(v.viewport(), QPoint(w->width() - 1, 0)).x() <= visible.right();
  };
  EXPECT_EQ(rows(), (std::vector<int>{1, 1, 1, 1, 1}));
  for (QWidget* card : v.cards()) EXPECT_TRUE(inside(card)) << card->objectName().toStdString();
  for (QLabel* label : v.findChildren<QLabel*>()) EXPECT_TRUE(inside(label)) << label->text().toStdString();
}

TEST_F(StartViewTest, FiveFormatsInOrderWithTheirChips) {
  show(1000);
  struct Expected {
    const char* id;
    const char* title;
    const char* detail;
    const char* symbol;
    const char* chip;
    Tint chipColor;
    const char* chipSymbol;
  };
  const std::vector<Expected> expected = {
      {"dbf", "dBase, FoxPro and Clipper tables", ".dbf · .dbt · .fpt", "tablecells", "Opens now", Tint::green,
       "checkmark"},
      {"xml", "Microsoft Project XML", ".xml", "chart.bar.doc.horizontal", "Opens now", Tint::green, "checkmark"},
      {"access", "Microsoft Access databases", ".mdb, .accdb", "cylinder.split.1x2", "Recognised only", Tint::orange,
       "eye"},
      {"mpp", "Microsoft Project plans", ".mpp, .mpx", "calendar.day.timeline.left", "Recognised only", Tint::orange,
       "eye"},
      {"wtv", "Media Center recordings", ".wtv, .dvr-ms", "play.rectangle", "Recognised only", Tint::orange, "eye"},
  };
  const auto formats = StartView::formats();
  // Both lists are measured before the loop indexes into them.
  ASSERT_EQ(formats.size(), expected.size());
  ASSERT_EQ(view->cards().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(formats[i].id, e.id);
    EXPECT_EQ(formats[i].title, QString::fromUtf8(e.title));
    EXPECT_EQ(formats[i].detail, e.detail);
    EXPECT_EQ(formats[i].symbol, e.symbol);
    QWidget* card = view->cards()[i];
    // The id of a format doubles as the object name of its card, which ties each card to its entry
    // in the list.
    EXPECT_EQ(card->objectName(), e.id);
    EXPECT_EQ(card->findChild<SymbolView*>()->symbol(), e.symbol);
    Chip* chip = StartView::chip(card);
    EXPECT_EQ(chip->text(), QString::fromUtf8(e.chip)) << e.id;
    EXPECT_EQ(chip->color(), e.chipColor) << e.id;
    EXPECT_EQ(chip->symbol(), e.chipSymbol) << e.id;
    // The color of the card's symbol follows from whether the format can be opened, indigo if it
    // can and orange if it is only recognised.
    EXPECT_EQ(card->findChild<SymbolView*>()->tint(), formats[i].ready ? Tint::indigo : Tint::orange) << e.id;
    // A screen reader gets the whole card as one phrase, for example "Microsoft Project XML, .xml,
    // Opens now".
    EXPECT_EQ(card->accessibleName(),
              QString::fromUtf8(e.title) + ", " + QString::fromUtf8(e.detail) + ", " + QString::fromUtf8(e.chip));
  }
}

TEST_F(StartViewTest, OpenShowsTheOpenPanelAndACancelChangesNothing) {
  show(1000);
  EXPECT_EQ(view->openButton()->text(), "Open…");
  EXPECT_EQ(view->openButton()->symbol(), "folder");
  QTest::mouseClick(view->openButton(), Qt::LeftButton);
  // The request and its answer are handled after the click returns, so the harness has to settle
  // before the recorded requests are looked at.
  app.settle();
  ASSERT_EQ(app.panels->requests.size(), 1u);
  EXPECT_EQ(app.panels->requests[0].kind, FakeFilePanels::Kind::openFilesAndFolders);
  EXPECT_EQ(app.panels->requests[0].prompt, "Open");
  // No answer was prepared in the fake panels, which stands for a cancel: no file, no selection,
  // and no problem reported either.
  EXPECT_TRUE(app.model->files().empty());
  EXPECT_FALSE(app.model->selectionID());
  EXPECT_FALSE(app.model->problem());
  EXPECT_TRUE(view->isVisible());
}

// MARK: Welcome sheet

class WelcomeTest : public GuideViewsTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, since it puts the icon and the fake workspace in place before
    // a window is built.
    GuideViewsTest::SetUp();
    opened.clear();
    appOpenWindow() = [this](std::string_view id) { opened.emplace_back(id); };
    // Counts how often the program is asked to come to the front. Like the opener, the callback is
    // held outside the fixture, so TearDown has to replace it.
    setActivation([this] { ++activations; });
    window = std::make_unique<MainView>(*app.model);
    showAt(*window, 1000, 660);
    // Showing the main window stores its own opener: put the recording one back.
    appOpenWindow() = [this](std::string_view id) { opened.emplace_back(id); };
    // The sheet is requested only once the window is on screen. Processing events then lets it
    // appear before the test body starts.
    app.model->setSheet(Sheet::welcome);
    QApplication::processEvents();
  }
  void TearDown() override {
    // The window goes first, while the callbacks it may use still work. They are cleared next
    // because they capture this fixture and would otherwise point to a destroyed object.
    window.reset();
    appOpenWindow().reset();
    setActivation([] {});
    GuideViewsTest::TearDown();
  }
  // Null when no sheet is up, and also when the sheet is of another kind.
  WelcomeView* sheet() const { return qobject_cast<WelcomeView*>(window->sheet()); }
  // Decodes the bytes the store was given, so it tells what would be read on the next start and
  // not merely what the model holds now.
  AppSettings stored() const { return AppSettings::decoded(app.settingsStore->bytes); }

  std::unique_ptr<MainView> window;
  std::vector<std::string> opened;
  int activations = 0;
};

TEST_F(WelcomeTest, ReturnStoresThatTheWelcomeWasCompletedAndClosesIt) {
  ASSERT_NE(sheet(), nullptr);
  EXPECT_TRUE(sheet()->isVisible());
  EXPECT_EQ(sheet()->width(), 520);
  EXPECT_TRUE(sheet()->getStartedButton()->isDefault());
  // The key goes to the sheet and not to the button: it works because the button is the sheet's
  // default.
  QTest::keyClick(sheet(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(stored().onboardingDone);
  EXPECT_TRUE(app.model->settings().onboardingDone);
  // Completing the welcome must not switch off another setting on its way to the store.
  EXPECT_EQ(stored().askAI, true);
  EXPECT_FALSE(app.model->sheet());
  EXPECT_EQ(sheet(), nullptr);
}

TEST_F(WelcomeTest, GetStartedAgainAfterCompletionSavesNothingNew) {
  AppSettings done;
  done.onboardingDone = true;
  app.model->setSettings(done);
  // Taken after setSettings, so a save made by that call is not blamed on the button.
  const int saves = app.settingsStore->saves;
  QTest::mouseClick(sheet()->getStartedButton(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(app.settingsStore->saves, saves);
  EXPECT_FALSE(app.model->sheet());
}

TEST_F(WelcomeTest, ASettingsSaveThatFailsIsToldOnceForEachReasonWhenTheSheetHasClosed) {
  // The failure stays set, so each save from here on fails in the same way until it is replaced
  // further down.
  app.settingsStore->failure = FileWriteError(EACCES, "/home/ann/.config/Vellumrix/settings.json");
  QTest::keyClick(sheet(), Qt::Key_Return);
  QApplication::processEvents();
  // The failed save does not hold the sheet open. The alert belongs to the window and is shown
  // once the sheet is gone.
  EXPECT_EQ(sheet(), nullptr);
  QMessageBox* alert = window->alert();
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->windowTitle(), QStringLiteral("Something went wrong"));
  EXPECT_EQ(alert->informativeText(),
            QStringLiteral("Your settings couldn’t be saved: Permission denied. They apply until you quit Vellumrix; "
                           "check that you may write to “/home/ann/.config/Vellumrix/settings.json”."));
  QTest::mouseClick(alert->button(QMessageBox::Ok), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(app.model->settings().onboardingDone) << "in force for this run";

  AppSettings changed = app.model->settings();
  changed.showDeleted = true;
  // A second save that fails for the same reason. The setting applies, but the user has been told
  // already, so no alert comes.
  app.model->setSettings(changed);
  QApplication::processEvents();
  EXPECT_EQ(window->alert(), nullptr) << "told once a run";
  // The store counts attempts, failed ones included: one from the sheet and one from this change.
  // Staying silent does not mean the save was skipped.
  EXPECT_EQ(app.settingsStore->saves, 2);

  // Another error code counts as a new reason, so it is told although an alert was shown before,
  // and with wording of its own.
  app.settingsStore->failure = FileWriteError(ENOSPC, "/home/ann/.config/Vellumrix/settings.json");
  changed.showDeleted = false;
  app.model->setSettings(changed);
  QApplication::processEvents();
  alert = window->alert();
  ASSERT_NE(alert, nullptr) << "a failure of another kind";
  EXPECT_EQ(alert->informativeText(),
            QStringLiteral("Your settings couldn’t be saved in “/home/ann/.config/Vellumrix/settings.json”: No space "
                           "left on device. They apply until you quit Vellumrix."));
}

TEST_F(WelcomeTest, GetStartedLeavesTheFocusOnTheStartViewsFirstControl) {
  // Fetched while the sheet is still up: the start view lies beneath it, and the same view must
  // get the focus afterwards.
  auto* start = qobject_cast<StartView*>(window->detail());
  ASSERT_NE(start, nullptr);
  QTest::mouseClick(sheet()->getStartedButton(), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(sheet(), nullptr);
  // The sheet had been the active window. The main window is made active again so that Qt reports
  // a focus widget.
  window->activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), start->openButton());
  expectNoScrollAreaAmong(tabStops(*window));
}

TEST_F(WelcomeTest, EscapeClosesItWithoutStoring) {
  QTest::keyClick(sheet(), Qt::Key_Escape);
  QApplication::processEvents();
  // Zero for the whole test: neither the fixture nor the closing has saved anything, so the
  // welcome counts as not completed.
  EXPECT_EQ(app.settingsStore->saves, 0);
  EXPECT_FALSE(app.model->settings().onboardingDone);
  EXPECT_FALSE(app.model->sheet());
}

TEST_F(WelcomeTest, HelpOpensTheHelpWindowAndTheSheetStays) {
  saveGrab(*sheet(), "welcome");
  QTest::mouseClick(sheet()->helpButton(), Qt::LeftButton);
  QApplication::processEvents();
  // The recording opener got the id "help". No help window is made here.
  EXPECT_EQ(opened, std::vector<std::string>{"help"});
  EXPECT_EQ(activations, 1);
  // Help is a side step: the sheet is still there, and the welcome is not stored as completed.
  ASSERT_NE(sheet(), nullptr);
  EXPECT_TRUE(sheet()->isVisible());
  EXPECT_EQ(app.settingsStore->saves, 0);
  // With no opener stored, Help only brings the program forward.
  appOpenWindow().reset();
  QTest::mouseClick(sheet()->helpButton(), Qt::LeftButton);
  EXPECT_EQ(opened.size(), 1u);
  // The second press still activates the program, while the list of opened windows keeps its
  // single entry.
  EXPECT_EQ(activations, 2);
}

TEST_F(WelcomeTest, EachFeatureRowIsOneElement) {
  QStringList names;
  // Title and text are joined into one accessible name, so a reader hears each row in one go.
  for (QWidget* row : sheet()->featureRows()) names << row->accessibleName();
  EXPECT_EQ(names, qstrings({"Open old files, dBase, FoxPro and Clipper tables (with their memo files and code pages) "
                             "and Project XML plans. Access, Project .mpp and Media Center files are recognised: "
                             "Vellumrix tells you what they are, but doesn’t open them.",
                             "Get your data out, Search and sort, then export to Excel, CSV or SQLite.",
                             "Your files stay yours, Vellumrix only reads them and never changes them. No account, no "
                             "tracking, nothing uploaded."}));
  // Every line of the sheet is on screen: its height is what its wrapped text needs.
  for (QLabel* label : sheet()->findChildren<QLabel*>()) {
    // heightForWidth tells how much height the wrapped text needs at the width the label was
    // given. Less than that would cut off its last lines.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
  }
}

// MARK: Help window

class HelpViewTest : public GuideViewsTest {
 protected:
  HelpView& show(int width = 780, int height = 540) {
    // The view takes the model and the links. A test that wants other dimensions calls show or
    // showAt again.
    view = std::make_unique<HelpView>(*app.model, links);
    showAt(*view, width, height);
    return *view;
  }
  // Finds the row by the id kept in its user data and clicks it as a user would. An unknown id
  // clicks nothing, so a test has to see for itself that the page has changed.
  void select(std::string_view id) {
    for (int row = 0; row < view->sidebar()->count(); ++row) {
      QListWidgetItem* item = view->sidebar()->item(row);
      if (item->data(Qt::UserRole).toString().toStdString() == id) {
        QTest::mouseClick(view->sidebar()->viewport(), Qt::LeftButton, {},
                          view->sidebar()->visualItemRect(item).center());
      }
    }
    QApplication::processEvents();
  }

  HelpLinks links = shell::helpLinks(build::productPageURL, build::supportMailURL);
  std::unique_ptr<HelpView> view;
};

TEST_F(HelpViewTest, SevenTopicsInOrder) {
  // Asked for with the model available, which gives the privacy topic its second paragraph. The
  // harness starts without it, and there the same page has one.
  const auto topics = HelpView::topics(AIAvailability::available(), links);
  std::vector<std::string> shown;
  for (const auto& topic : topics) {
    shown.push_back(std::string(topic.id) + " | " + topic.title.toStdString() + " | " + std::string(topic.symbol) +
                    " | " + std::to_string(topic.paragraphs.size()));
    // A misspelt symbol name would leave a blank beside the topic, so each one must exist.
    EXPECT_TRUE(hasSymbol(topic.symbol)) << topic.symbol;
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{
                "start | Getting started | play.circle | 3", "dbf | dBase and FoxPro tables | tablecells | 5",
                "project | Microsoft Project | chart.bar.doc.horizontal | 3",
                "export | Exporting | square.and.arrow.up | 3", "recognised | Files Vellumrix recognises | eye | 3",
                "privacy | Your data and privacy | lock.shield | 2", "support | Support | envelope | 1"}));
  show();
  QStringList sidebar;
  for (int row = 0; row < view->sidebar()->count(); ++row) sidebar << view->sidebar()->item(row)->text();
  EXPECT_EQ(sidebar, qstrings({"Getting started", "dBase and FoxPro tables", "Microsoft Project", "Exporting",
                               "Files Vellumrix recognises", "Your data and privacy", "Support"}));
}

TEST_F(HelpViewTest, ANewWindowOpensOnGettingStarted) {
  show();
  EXPECT_EQ(view->selection(), "start");
  EXPECT_EQ(view->paragraphs(), qstrings({"Choose File › Open (Ctrl+O), or drop files on the window, or open them "
                                          "with Vellumrix from your file manager. You can also open a whole folder: "
                                          "Vellumrix lists every old file it recognises in it.",
                                          "Vellumrix only reads files. It never changes, moves or saves over a file "
                                          "you open; exports are always new files.",
                                          "Each open file is in the list on the left. Select a row in a table to see "
                                          "every field in full under Record Details (View › Show Record Details); "
                                          "Edit › Copy Row copies it."}));
  EXPECT_GE(view->sidebar()->width(), 200);
  // The size a user can shrink the window to. The last test uses the same size to check that long
  // pages still fit.
  EXPECT_EQ(view->minimumSize(), QSize(680, 440));
}

TEST_F(HelpViewTest, ItOpensWithTheFocusOnItsFirstTopicAndTabStopsAtNoScrollArea) {
  show();
  view->activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), view->sidebar());
  // The first topic is current from the start, so the arrow keys work at once.
  EXPECT_EQ(view->sidebar()->currentRow(), 0);
  expectNoScrollAreaAmong(tabStops(*view));
  select("support");  // a page with controls of its own
  const std::vector<QWidget*> stops = tabStops(*view);
  expectNoScrollAreaAmong(stops);
  // The click on the topic leaves the focus in the list, so the round starts there and then goes
  // through the page's controls in their order on screen.
  EXPECT_EQ(stops, (std::vector<QWidget*>{view->sidebar(), view->mailLink(), view->productPageLink()}));
}

TEST_F(HelpViewTest, AReaderHearsTheTopicListAndThePageByName) {
  show();
  // Asks the accessibility interface, the way a screen reader does, instead of reading the
  // widget's property.
  auto name = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); };
  EXPECT_EQ(name(view->sidebar()), "Help topics");
  EXPECT_EQ(name(view->detail()), "Getting started");
  select("dbf");
  EXPECT_EQ(name(view->detail()), "dBase and FoxPro tables");
  // A click with Ctrl on the selected row deselects it. Row 1 is the topic chosen just before.
  QTest::mouseClick(view->sidebar()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    view->sidebar()->visualItemRect(view->sidebar()->item(1)).center());
  EXPECT_EQ(view->page(), nullptr);
  // With no topic there is no title to use, so the name falls back to that of the window.
  EXPECT_EQ(name(view->detail()), "Vellumrix Help");
}

TEST_F(HelpViewTest, TheSelectedTopicShowsWhetherTheListHasTheFocus) {
  show();
  view->sidebar()->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  const QImage focused = view->sidebar()->grab().toImage();
  // Moving the focus into the page changes only how the list looks. The topic stays selected.
  view->detail()->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  const QImage away = view->sidebar()->grab().toImage();
  // Past the title's end, inside the selection's rounded fill.
  const QRect row = view->sidebar()->visualItemRect(view->sidebar()->item(0));
  const QPoint inside(row.right() - 12, row.center().y());
  const QPalette& palette = view->sidebar()->palette();
  EXPECT_TRUE(testing::near(focused.pixelColor(inside), palette.color(QPalette::Active, QPalette::Highlight), 3));
  // Without the focus the fill comes from selectionLook, and the check allows a difference of 3
  // for blending.
  EXPECT_TRUE(testing::near(away.pixelColor(inside), selectionLook(palette, false).fill, 3));
}

TEST_F(HelpViewTest, EveryPageShowsItsParagraphsAndOnlySupportHasLinks) {
  show();
  const std::vector<std::pair<std::string, int>> pages = {
      {"start", 3}, {"dbf", 5}, {"project", 3}, {"export", 3}, {"recognised", 3}, {"privacy", 1}, {"support", 1}};
  for (const auto& [id, count] : pages) {
    select(id);
    EXPECT_EQ(view->selection(), id);
    EXPECT_EQ(view->paragraphs().size(), count) << id;
    // The links belong to the support page and must be gone once another topic is selected. The
    // order of the pages puts it last, so the earlier ones also prove that no link is there
    // beforehand.
    EXPECT_EQ(view->mailLink() != nullptr, id == "support") << id;
    EXPECT_EQ(view->productPageLink() != nullptr, id == "support") << id;
    saveGrab(*view, QString::fromStdString("help-" + id));
  }
  select("dbf");
  EXPECT_EQ(view->paragraphs()[1],
            "Memo fields (long text) live in a second file next to the table: NAME.DBT for dBase, NAME.FPT for FoxPro. "
            "Vellumrix reads it from the table’s folder; if a table says its memo file can’t be read, click Choose "
            "Folder… and pick the folder that holds both.");
}

TEST_F(HelpViewTest, ThePrivacyPageFollowsTheAvailabilityLive) {
  show();
  select("privacy");
  const QString first =
      "Your files are read on this computer and never uploaded. There’s no account and no tracking. Vellumrix reads "
      "only the files you open and the memo and code page files beside them.";
  const QString asking =
      "Asking a table uses Apple Intelligence on your Mac: your question, the table’s column names and types, and a "
      "few sample values from each column are read by Apple’s on-device model, and nothing is sent anywhere.";
  EXPECT_EQ(view->paragraphs(), QStringList{first});  // this platform: olderMacOS
  // The paragraph on asking appears where the feature works or could still come to work: when it
  // is off, not ready yet or turned off. An older system, an unfit device or an unknown reason
  // leaves it out.
  const std::vector<std::pair<AIAvailability, bool>> cases = {
      {AIAvailability::available(), true},
      {AIAvailability::unavailable(AIUnavailableReason::olderMacOS), false},
      {AIAvailability::unavailable(AIUnavailableReason::deviceNotEligible), false},
      {AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff), true},
      {AIAvailability::unavailable(AIUnavailableReason::modelNotReady), true},
      {AIAvailability::unavailable(AIUnavailableReason::turnedOff), true},
      {AIAvailability::unavailable(AIUnavailableReason::unknown), false},
  };
  for (const auto& [availability, offered] : cases) {
    // The status changes while the page is open, and the topic is not selected again: the page has
    // to follow the model by itself.
    app.model->setAIStatus(availability);
    EXPECT_EQ(view->paragraphs(), offered ? QStringList({first, asking}) : QStringList{first})
        << (availability.reason() ? std::string(rawValue(*availability.reason())) : "available");
    // The page and askingCanBeOffered must agree for each status, so that the help never describes
    // a feature that is not offered.
    EXPECT_EQ(askingCanBeOffered(availability), offered);
  }
  // Rebuilding the page seven times has not cost the reader the chosen topic.
  EXPECT_EQ(view->selection(), "privacy");
}

TEST_F(HelpViewTest, DeselectingEmptiesTheDetail) {
  show();
  QListWidgetItem* item = view->sidebar()->item(0);
  QTest::mouseClick(view->sidebar()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    view->sidebar()->visualItemRect(item).center());
  QApplication::processEvents();
  EXPECT_EQ(view->selection(), std::nullopt);
  EXPECT_EQ(view->page(), nullptr);
  EXPECT_TRUE(view->paragraphs().isEmpty());
  // Changing the availability keeps it empty.
  app.model->setAIStatus(AIAvailability::available());
  EXPECT_EQ(view->page(), nullptr);
}

TEST_F(HelpViewTest, TheSupportLinksOpenTheirAddresses) {
  show();
  select("support");
  EXPECT_EQ(view->paragraphs(),
            QStringList{"A file that won’t open, or letters that look wrong in every code page? Email "
                        "support@vellumrix.example.com; a person reads every message. Please don’t attach files with "
                        "private data."});
  ASSERT_NE(view->mailLink(), nullptr);
  EXPECT_EQ(view->mailLink()->text(), "Email Support");
  EXPECT_EQ(view->productPageLink()->text(), "Vellumrix on vellumrix.example.com");
  QTest::mouseClick(view->mailLink(), Qt::LeftButton);
  QTest::mouseClick(view->productPageLink(), Qt::LeftButton);
  // Both clicks arrive at the fake workspace in order. The mail link carries a subject, with its
  // space written as %20.
  EXPECT_EQ(workspace->opened,
            (std::vector<std::string>{"mailto:support@vellumrix.example.com?subject=Vellumrix%20support",
                                      "https://vellumrix.example.com/"}));
}

TEST_F(HelpViewTest, TheMailLinkAsksForTheSubjectUnlessTheBuildNamesOne) {
  // Each case gives the address from the build, the link expected from it and the address shown in
  // the text. A subject is added only where there is none yet, and the shown address loses both
  // the scheme and the query.
  for (const auto& [mail, link, address] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"mailto:help@x.org", "mailto:help@x.org?subject=Vellumrix%20support", "help@x.org"},
           {"mailto:help@x.org?subject=Hi", "mailto:help@x.org?subject=Hi", "help@x.org"}}) {
    const HelpLinks made = shell::helpLinks("https://x.org/vellumrix", mail);
    EXPECT_EQ(made, (HelpLinks{"https://x.org/vellumrix", link, address})) << mail;
  }
}

TEST_F(HelpViewTest, ThePageStaysAtMost640WideAtTheLeadingSide) {
  show(1200, 600);
  ASSERT_NE(view->page(), nullptr);
  // The window offers far more room than that, so here it is the page's own limit that holds its
  // width.
  EXPECT_LE(view->page()->width(), HelpView::pageMaximumWidth);
  EXPECT_EQ(view->page()->x(), 0);
  // In the smallest window every line of the longest page is on screen.
  showAt(*view, 680, 440);
  select("dbf");
  // Only the labels named as paragraphs are checked. Each has to be as high as its wrapped text
  // needs at its present width, or lines would be lost in the narrow window.
  for (QLabel* label : view->page()->findChildren<QLabel*>(QStringLiteral("paragraph"))) {
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  }
  saveGrab(*view, "help-dbf-short");
}

}  // namespace
}  // namespace vx::views
