// The banner model and its host, offscreen: badge, handler, announcement, placement on windows,
// following windows that close, minimise or come back, and centring the engine's windows.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLayout>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include "Sillwork/MainBundle.h"
#include "UpdateBanner/Engine/UpdaterWindowMark.h"
#include "UpdateBanner/UpdateBannerHost.h"
#include "UpdateBanner/UpdateBannerView.h"
#include "support/BannerFixture.h"

namespace updatebanner::testing {
namespace {

using Choice = UpdateBannerChoice;

// The tests in this class drive the banner through show, dismiss, withdraw and preview, then read
// the effects off the tile, the announcer and the list of opened addresses. A test that wants the
// bar placed at once shows its window before the offer.
class UpdateBannerModel : public BannerTest {};

TEST_F(UpdateBannerModel, BadgeIsTakenOnlyWhenFreeAndRemovedOnlyWhenStillOurs) {
  using Label = std::optional<QString>;
  struct Case {
    const char* name;
    Label before;
    // No value here means that nobody touches the label while the offer shows; the table cannot
    // express a label being cleared in that time.
    Label whileShown;  // set by someone else while the offer shows
    Label shown;
    bool ours;
    Label after;
  };
  // The rows share one banner and one tile, so each begins by setting its own label. The fourth
  // row leaves "3" behind, and the fifth has to clear it to start from a free tile.
  const Case cases[] = {
      {"free", std::nullopt, std::nullopt, "1", true, std::nullopt},
      {"empty", "", std::nullopt, "1", true, std::nullopt},
      {"1 from elsewhere is taken over", "1", std::nullopt, "1", true, std::nullopt},
      {"3 is left alone", "3", std::nullopt, "3", false, "3"},
      {"changed while shown is left", std::nullopt, "5", "1", true, "5"},
  };
  for (const auto& test : cases) {
    tile->setBadgeLabel(test.before);
    banner->show(makeOffer(), nullptr);
    EXPECT_EQ(tile->badgeLabel(), test.shown) << test.name;
    EXPECT_EQ(banner->badgeIsOurs(), test.ours) << test.name;
    // In the last row the tile is free, show writes "1", and then "5" arrives from elsewhere. At
    // dismiss the label no longer reads "1", so it stays "5", although the badge had counted as
    // ours until then.
    if (test.whileShown) tile->setBadgeLabel(test.whileShown);
    banner->dismiss(Choice::later);
    EXPECT_EQ(tile->badgeLabel(), test.after) << test.name;
    // Ownership ends with the offer even when the label itself was left in place.
    EXPECT_FALSE(banner->badgeIsOurs()) << test.name;
  }
}

TEST_F(UpdateBannerModel, WithoutTheBadgeNeitherBadgeNorAnnouncement) {
  // The switch has to be off before show, because show is what writes the badge and makes the
  // announcement.
  banner->usesDockBadge = false;
  banner->show(makeOffer(), nullptr);
  EXPECT_EQ(tile->sets, 0);
  EXPECT_TRUE(announcer->texts.empty());
}

TEST_F(UpdateBannerModel, AnEqualOfferNotifiesOnceAndTheRestRunsTwice) {
  QMainWindow* window = showMainWindow();
  QSignalSpy changed(banner.get(), &UpdateBanner::offerChanged);
  std::vector<std::pair<int, Choice>> calls;
  banner->show(makeOffer(), [&](Choice choice) { calls.emplace_back(1, choice); });
  // A QPointer turns null when the old bar is deleted. With a plain pointer, a new bar allocated
  // at the freed address could look like the old one in the comparison below.
  QPointer<UpdateBannerView> first = banner->host().view();
  banner->show(makeOffer(), [&](Choice choice) { calls.emplace_back(2, choice); });
  EXPECT_EQ(changed.count(), 1);
  // The second show writes the badge again although it already reads "1"; only the change signal
  // is held back for an equal offer.
  EXPECT_EQ(tile->sets, 2);
  EXPECT_EQ(announcer->texts,
            std::vector<QString>(2, "Vellumrix 2.4 is available. The update bar is at the top of the window."));
  EXPECT_EQ(banner->host().window(), window);
  EXPECT_NE(banner->host().view(), first.data());  // placed again, with a new bar
  banner->dismiss(Choice::skip);
  // The handlers are tagged 1 and 2, so the single pair left shows both which of them ran and what
  // it was told.
  EXPECT_EQ(calls, (std::vector<std::pair<int, Choice>>{{2, Choice::skip}}));  // the first handler is dropped
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(UpdateBannerModel, DismissClearsEverythingThenCallsTheHandlerOnce) {
  QMainWindow* window = showMainWindow();
  int calls = 0;
  // These expectations run inside dismiss. If the handler never ran they would pass unnoticed,
  // which is why the count of calls is checked at the end.
  banner->show(makeOffer(), [&](Choice choice) {
    ++calls;
    EXPECT_EQ(choice, Choice::install);
    // By now the banner is already without an offer, a bar, observers or a badge.
    EXPECT_FALSE(banner->offer().has_value());
    EXPECT_EQ(banner->host().window(), nullptr);
    EXPECT_FALSE(banner->host().isObserving());
    EXPECT_EQ(tile->badgeLabel(), std::nullopt);
    // The frame has to be read before the host lets go of the window: by now window() is null, yet
    // the frame is already recorded.
    EXPECT_EQ(banner->lastFrame(), window->frameGeometry());
  });
  banner->dismiss(Choice::install);
  // The first dismiss used up the offer and its handler, so this one must not raise the count to
  // 2.
  banner->dismiss(Choice::later);
  EXPECT_EQ(calls, 1);
}

TEST_F(UpdateBannerModel, WithdrawingEndsTheOfferWithoutAChoice) {
  QMainWindow* window = showMainWindow();
  // This first round exists only to record a frame, so that there is an earlier value withdraw
  // could wrongly replace.
  banner->show(makeOffer(), nullptr);
  banner->dismiss(Choice::later);
  const auto frame = banner->lastFrame();
  ASSERT_EQ(frame, window->frameGeometry());
  int calls = 0;
  banner->show(makeOffer(), [&](Choice) { ++calls; });
  // Moving the window makes its present frame differ from the recorded one; without the move, a
  // withdraw that recorded a frame would go unnoticed.
  window->move(40, 40);
  banner->withdraw();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(banner->offer().has_value());
  EXPECT_EQ(banner->host().window(), nullptr);
  EXPECT_FALSE(banner->host().isObserving());
  EXPECT_EQ(tile->badgeLabel(), std::nullopt);
  EXPECT_EQ(banner->lastFrame(), frame);
  banner->dismiss(Choice::install);  // nothing left to hand a choice to
  EXPECT_EQ(calls, 0);
}

// The two cases that expect no frame run first, while none has been recorded. Placed after the
// third case, they would also depend on whether dismiss clears an older frame.
TEST_F(UpdateBannerModel, LastFrameIsTheChosenWindowsOrNone) {
  // No window at all: the offer waits, and dismissing it records no frame.
  banner->show(makeOffer(), nullptr);
  EXPECT_EQ(banner->host().window(), nullptr);
  banner->dismiss(Choice::later);
  EXPECT_EQ(banner->lastFrame(), std::nullopt);
  // Only a window too small to carry the bar: still none.
  showMainWindow({300, 400});
  banner->show(makeOffer(), nullptr);
  banner->dismiss(Choice::later);
  EXPECT_EQ(banner->lastFrame(), std::nullopt);
  // An eligible window, though the bar is not on it: its frame.
  QMainWindow* window = showMainWindow();
  // With attaching off the bar is placed nowhere, but a window is still chosen, and dismiss
  // records the frame of that choice.
  banner->attachesToWindows = false;
  banner->show(makeOffer(), nullptr);
  EXPECT_EQ(banner->host().window(), nullptr);
  banner->dismiss(Choice::install);
  EXPECT_EQ(banner->lastFrame(), window->frameGeometry());
}

// An address opens when its scheme is http or https, in any letter case, and it names a host. The
// row with three slashes has the right scheme but an empty host, and the bare file name has no
// scheme.
TEST_F(UpdateBannerModel, OpensOnlyWebAddresses) {
  const struct {
    const char* address;
    bool opens;
  } cases[] = {
      {"https://example.com/notes", true}, {"http://example.com/notes", true},
      {"HTTPS://example.com/", true},      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},      {"ftp://example.com/notes", false},
      {"https:///no-host", false},         {"notes.html", false},
  };
  for (const auto& test : cases) {
    // The list is emptied for each row, so its size afterwards is 1 or 0 for that address alone.
    opened.clear();
    EXPECT_EQ(banner->openAddress(QUrl(QString::fromLatin1(test.address))), test.opens) << test.address;
    EXPECT_EQ(opened.size(), test.opens ? 1u : 0u) << test.address;
  }
}

TEST_F(UpdateBannerModel, AppNameAndPreviewComeFromTheMainBundle) {
  // The main bundle is shared by the whole process, so a copy is kept and put back on the last
  // line. The checks in between are EXPECT, not ASSERT, because an ASSERT would return early and
  // leave the changed bundle to later tests.
  const sillwork::MainBundle saved = sillwork::MainBundle::main();
  struct Case {
    std::optional<std::string> displayName, name;
    QString appName;
  };
  // The display name comes first, then the name, then the process name. A step is passed over only
  // when its value is absent, so the empty display name in the third row wins over "Vellumrix".
  const Case cases[] = {
      {"Vellumrix Pro", "Vellumrix", "Vellumrix Pro"},
      {std::nullopt, "Vellumrix", "Vellumrix"},
      {"", "Vellumrix", ""},  // an empty name counts as present
      {std::nullopt, std::nullopt, "UpdateBannerTests"},
  };
  for (const auto& test : cases) {
    sillwork::MainBundle bundle = saved;
    bundle.displayName = test.displayName;
    bundle.name = test.name;
    bundle.processName = "UpdateBannerTests";
    sillwork::MainBundle::setMain(bundle);
    EXPECT_EQ(UpdateBanner::appName(), test.appName);
  }
  sillwork::MainBundle bundle = saved;
  bundle.name = "Vellumrix";
  // Without a short version in the bundle, the preview gives "1.0" as the current version.
  bundle.shortVersion = std::nullopt;
  sillwork::MainBundle::setMain(bundle);
  banner->preview("9.0", "Notes");
  EXPECT_EQ(banner->offer()->appName, "Vellumrix");
  EXPECT_EQ(banner->offer()->currentVersion, "1.0");
  EXPECT_EQ(banner->offer()->notesURL, std::nullopt);
  EXPECT_EQ(banner->offer()->stage, UpdateBannerStage::notDownloaded);
  bundle.shortVersion = "2.3";
  sillwork::MainBundle::setMain(bundle);
  banner->preview("9.0", "Notes");
  // The whole offer is compared, so the bundle's name and its version 2.3 have to match what
  // makeOffer fills in by default.
  EXPECT_EQ(banner->offer(), makeOffer("9.0", "Notes"));
  banner->dismiss(Choice::install);  // its handler does nothing
  sillwork::MainBundle::setMain(saved);
}

// --- The host ---------------------------------------------------------------------------------

class UpdateBannerHostTest : public BannerTest {};

TEST_F(UpdateBannerHostTest, ATitledMainWindowCarriesTheBarAsAFullWidthRowUnderItsToolBars) {
  QMainWindow* window = showMainWindow();
  banner->show(makeOffer(), nullptr);
  ASSERT_EQ(banner->host().window(), window);
  UpdateBannerView* view = banner->host().view();
  auto* row = window->findChild<QToolBar*>("UpdateBannerRow");
  ASSERT_NE(row, nullptr);
  // An empty name matches the first tool bar among the direct children. That is the window's own,
  // which was there before the bar's row was added.
  auto* tools = window->findChild<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
  EXPECT_EQ(window->toolBarArea(row), Qt::TopToolBarArea);
  // The break starts a new line in the tool bar area; without it the row would sit beside the
  // other tool bar and not have the full width.
  EXPECT_TRUE(window->toolBarBreak(row));
  QTest::qWait(0);
  // QRect::bottom() is the last pixel row inside the rectangle: a tool bar at 0 with height 30 has
  // its bottom at 29, and the row under it starts at 30.
  EXPECT_GE(row->geometry().top(), tools->geometry().bottom());
  // The bar takes its preferred height but is never lower than 30 pixels.
  EXPECT_EQ(view->height(), std::max(30, view->sizeHint().height()));
  EXPECT_EQ(view->width(), window->width());
  window->resize(1000, 600);
  QCoreApplication::processEvents();
  window->layout()->activate();
  EXPECT_EQ(view->width(), 1000);
  banner->dismiss(Choice::later);
  nextTurn();
  EXPECT_EQ(window->findChild<QToolBar*>("UpdateBannerRow"), nullptr);
  // The break belonged to the bar's row and must not pass to the window's own tool bar when the
  // row goes.
  EXPECT_FALSE(window->toolBarBreak(tools));
}

TEST_F(UpdateBannerHostTest, AWindowWithoutTitleBarCarriesTheBarOverItsContent) {
  QMainWindow* window = showMainWindow({800, 600}, Qt::FramelessWindowHint);
  banner->show(makeOffer(), nullptr);
  ASSERT_EQ(banner->host().window(), window);
  UpdateBannerView* view = banner->host().view();
  QWidget* content = window->centralWidget();
  // A frameless window gets no tool bar row; the bar becomes a child of the central widget and
  // lies over its top edge.
  EXPECT_EQ(view->parentWidget(), content);
  EXPECT_EQ(view->geometry(), QRect(0, 0, content->width(), std::max(30, view->sizeHint().height())));
  // Qt paints sibling widgets in the order of children(), so the last one is on top.
  EXPECT_EQ(content->children().last(), view);  // above the rest of the content
  window->resize(640, 480);
  QCoreApplication::processEvents();
  window->layout()->activate();
  EXPECT_EQ(view->width(), content->width());
  EXPECT_EQ(view->width(), 640);
}

TEST_F(UpdateBannerHostTest, AFramelessMainWindowWithoutContentCarriesNothing) {
  QMainWindow* window = showMainWindow({800, 600}, Qt::FramelessWindowHint);
  // takeCentralWidget hands the widget over to the caller, who therefore has to delete it. After
  // this the window has nothing the bar could lie on.
  delete window->takeCentralWidget();
  banner->host().attach(window);
  EXPECT_EQ(banner->host().window(), nullptr);
  EXPECT_EQ(banner->host().view(), nullptr);
}

TEST_F(UpdateBannerHostTest, WhenItsWindowClosesTheBarMovesOnTheNextTurnWithANewView) {
  QMainWindow* other = showMainWindow();
  // The window shown last is the one the host picks, so the order of these two lines decides which
  // window carries the bar and which is the spare.
  QMainWindow* window = showMainWindow();
  banner->show(makeOffer(), nullptr);
  ASSERT_EQ(banner->host().window(), window);
  QPointer<UpdateBannerView> first = banner->host().view();
  window->close();
  // The host lets go of the closing window at once but chooses a new one only on the next turn, so
  // there is a moment with an open offer and no bar.
  EXPECT_EQ(banner->host().window(), nullptr);
  nextTurn();
  EXPECT_EQ(banner->host().window(), other);
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(banner->host().view(), nullptr);
  EXPECT_FALSE(banner->host().view()->showNotes());
}

TEST_F(UpdateBannerHostTest, AnotherWindowClosingLeavesTheBarWhereItIs) {
  QMainWindow* other = showMainWindow();
  QMainWindow* window = showMainWindow();
  banner->show(makeOffer(), nullptr);
  UpdateBannerView* view = banner->host().view();
  other->close();
  // The other window is both closed and destroyed, so the host sees each way a window can go, and
  // neither concerns the one that carries the bar.
  delete other;
  nextTurn();
  EXPECT_EQ(banner->host().window(), window);
  EXPECT_EQ(banner->host().view(), view);
}

TEST_F(UpdateBannerHostTest, AMinimisedWindowWithNoOtherMakesTheBarWaitUntilItComesBack) {
  QMainWindow* window = showMainWindow();
  banner->show(makeOffer(), nullptr);
  ASSERT_EQ(banner->host().window(), window);
  window->showMinimized();
  // Only a window too small for the bar takes its place.
  auto* small = new QWidget;
  small->resize(200, 100);
  small->show();
  activate(small);
  nextTurn();
  EXPECT_EQ(banner->host().window(), nullptr);
  // The offer stayed open while the bar had no window, so bringing the window back is enough; show
  // is not called again.
  window->showNormal();
  activate(window);
  EXPECT_EQ(banner->host().window(), window);
}

TEST_F(UpdateBannerHostTest, ADestroyedWindowLetsTheBarMoveOn) {
  QMainWindow* other = showMainWindow();
  QMainWindow* window = showMainWindow();
  banner->show(makeOffer(), nullptr);
  ASSERT_EQ(banner->host().window(), window);
  // The window is destroyed without being closed first, so the host must not touch the old pointer
  // when it chooses again on the next turn.
  delete window;
  nextTurn();
  EXPECT_EQ(banner->host().window(), other);
}

TEST_F(UpdateBannerHostTest, AfterStopNoWindowEventReachesIt) {
  QMainWindow* window = showMainWindow();
  banner->show(makeOffer(), nullptr);
  banner->show(makeOffer("2.5"), nullptr);  // observing again adds nothing
  // One dismiss has to end the observing that two shows asked for. If an observer were left,
  // hiding the window below would still take the bar away.
  banner->dismiss(Choice::later);
  EXPECT_FALSE(banner->host().isObserving());
  // Placed by hand now: hiding its window no longer moves it.
  banner->host().attach(window);
  window->hide();
  nextTurn();
  EXPECT_EQ(banner->host().window(), window);
}

TEST_F(UpdateBannerHostTest, WindowFactsAndTheChoiceAmongThem) {
  QMainWindow* main = showMainWindow();
  auto* panel = new QDialog(main);
  auto* tool = new QWidget(nullptr, Qt::Tool);
  auto* onTop = new QMainWindow(nullptr, Qt::WindowStaysOnTopHint);
  auto* sheet = new QDialog(onTop);  // a sheet blocks its parent: not the window we activate
  sheet->setWindowModality(Qt::WindowModal);
  auto* engine = new QMainWindow;
  updateengine::markUpdaterWindow(engine);
  // This dialog is not marked itself; it counts as an updater window through its parent.
  auto* engineChild = new QDialog(engine);
  for (QWidget* w : std::initializer_list<QWidget*>{tool, onTop, sheet, engine, engineChild, panel}) {
    w->resize(500, 400);
    w->show();
  }
  // The order matters: the main window is activated first, then the dialog. The dialog takes the
  // keys but cannot become main, so the main window keeps that role behind it.
  activate(main);
  activate(panel);
  const auto facts = [](QWidget* w) { return UpdateBannerHost::candidate(w); };
  EXPECT_TRUE(facts(panel).isKey);
  EXPECT_TRUE(facts(panel).isPanel);
  EXPECT_FALSE(facts(panel).canBecomeMain);
  EXPECT_TRUE(facts(main).isMain);  // the last activated window that can be main
  EXPECT_FALSE(facts(main).isKey);
  EXPECT_TRUE(facts(main).canBecomeMain);
  EXPECT_TRUE(facts(tool).isPanel);
  EXPECT_FALSE(facts(onTop).isNormalLevel);
  EXPECT_TRUE(facts(sheet).isSheet);
  EXPECT_TRUE(facts(engine).isUpdaterWindow);
  EXPECT_TRUE(facts(engineChild).isUpdaterWindow);
  EXPECT_FALSE(facts(main).isUpdaterWindow);
  // Ids have to differ between windows and stay the same each time one window is asked about.
  EXPECT_NE(facts(main).id, facts(panel).id);
  EXPECT_EQ(facts(main).id, facts(main).id);
  // The key window is a panel: the main window behind it carries the bar.
  EXPECT_EQ(UpdateBannerHost::chooseWindow(), main);
  // Most recently activated first.
  EXPECT_EQ(UpdateBannerHost::windowCandidates().front().first, panel);
}

TEST_F(UpdateBannerHostTest, CentringMovesOnlyTheEnginesVisibleWindows) {
  // Windows whose frames are of this size.
  auto window = [](QSize size, bool marked, bool visible) {
    auto* w = new QWidget;
    if (marked) updateengine::markUpdaterWindow(w);
    w->resize(size);
    w->show();
    // resize sets the size without the frame, so the frame's share is taken off: with a frame
    // adding 4 by 30, 400 by 200 becomes 396 by 170. The share can be measured only once the
    // window has been shown.
    w->resize(size - (w->frameGeometry().size() - w->size()));
    w->move(5, 5);
    w->setVisible(visible);
    return w;
  };
  QWidget* engine = window({400, 200}, true, true);
  QWidget* hidden = window({400, 200}, true, false);
  QWidget* other = window({400, 200}, false, true);
  UpdateBannerHost::centreUpdaterWindows(QRect(100, 100, 801, 600));
  // Across: 100 + (801 - 400) / 2 = 300.5, so 301. Down: 100 + (600 - 200) / 2 = 300 exactly.
  EXPECT_EQ(engine->frameGeometry(), QRect(301, 300, 400, 200));  // 300.5 rounds away from zero
  EXPECT_EQ(hidden->frameGeometry().topLeft(), QPoint(5, 5));
  EXPECT_EQ(other->frameGeometry().topLeft(), QPoint(5, 5));
  // Negative coordinates tell the ways of rounding apart: -799.5 becomes -800 away from zero,
  // while cutting off the fraction or rounding halves up would both give -799.
  UpdateBannerHost::centreUpdaterWindows(QRect(-1000, -500, 801, 601));
  EXPECT_EQ(engine->frameGeometry().topLeft(), QPoint(-800, -300));  // -799.5 and -299.5
}

}  // namespace
}  // namespace updatebanner::testing
