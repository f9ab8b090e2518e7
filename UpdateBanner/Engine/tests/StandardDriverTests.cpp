/*
 * Opens the standard driver's real windows, answers them by button and by the Escape key, and
 * checks what reached the engine. Fixture joins a StandardDriver to a ScriptedEngine: a step such
 * as presentOffer returns an index, and action(index) tells which calls the driver made and
 * whether it let go of the callback. Closed windows are deleted later, so tests call settle before
 * they count windows or look at released. Other tests cover the shortening of long notes, the
 * scripted engine itself and the program's name and version.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "UpdateBanner/Engine/ProgramFacts.h"
#include "UpdateBanner/Engine/ScriptedEngine.h"
#include "UpdateBanner/Engine/ShownNotes.h"
#include "UpdateBanner/Engine/StandardDriver.h"
#include "UpdateBanner/Engine/UpdaterWindowMark.h"

namespace updateengine {
namespace {

using Texts = std::vector<std::string>;

// Carries no description, so the offer window has no notes box unless a test adds one.
UpdateItem offer(std::string version = "2.0") {
  UpdateItem item;
  item.version = version;
  item.displayVersion = version;
  item.downloadPage = "https://example.com/get";
  return item;
}

// The texts come in the order of findChildren, and the expected lists rely on that order.
Texts buttons(const QWidget* window) {
  Texts texts;
  for (const auto* button : window->findChildren<QPushButton*>()) texts.push_back(button->text().toStdString());
  return texts;
}

// Labels without text are left out, so the lists hold only what a user can read.
Texts labels(const QWidget* window) {
  Texts texts;
  for (const auto* label : window->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts.push_back(label->text().toStdString());
  }
  return texts;
}

// Returns at the first match, since the click may close the window the other buttons belong to. A
// missing button fails the test without stopping it.
void click(QWidget* window, const QString& title) {
  for (auto* button : window->findChildren<QPushButton*>()) {
    if (button->text() == title) return QTest::mouseClick(button, Qt::LeftButton);
  }
  ADD_FAILURE() << "no button " << title.toStdString();
}

// A closed window still waiting for its deletion is no longer visible and does not count.
int updaterWindowsShown() {
  const auto windows = QApplication::topLevelWidgets();
  return static_cast<int>(
      std::count_if(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible() && isUpdaterWindow(w); }));
}

// Windows closed with WA_DeleteOnClose go at the next turn of the event loop.
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct Fixture {
  // The converter hands the description back unchanged whatever its format, so markup in it must
  // appear as typed. The driver is declared before the engine that refers to it.
  StandardDriver driver{
      {"Vellumrix", "1.0", [](const auto& description, const auto&) { return description.value_or(""); }}};
  ScriptedEngine engine{driver};
};

// The tags in the version and the notes must show as literal text, which is why each label has to
// be in plain text format. Escape must answer like the Later button, with 2.
TEST(StandardDriver, OfferWindowShowsVersionNotesAndAnswersByButton) {
  const std::vector<std::pair<QString, int>> cases = {
      {"Install", 1}, {"Skip This Version", 0}, {"Later", 2}, {"", 2} /* Escape */};
  for (const auto& [button, reply] : cases) {
    SCOPED_TRACE(button.toStdString());
    Fixture f;
    UpdateItem item = offer("2.0 <b>beta</b>");
    item.description = "Faster <i>exports</i>";
    const auto index = f.engine.presentOffer(item, {true, 0});
    QWidget* window = f.driver.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(isUpdaterWindow(window));
    EXPECT_EQ(labels(window), (Texts{"A new version of Vellumrix is available",
                                     "Version 2.0 <b>beta</b> is out; you have 1.0. Install opens its download page "
                                     "in your browser.",
                                     "Release notes:"}));
    for (const auto* label : window->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->findChild<QPlainTextEdit*>()->toPlainText(), "Faster <i>exports</i>");
    EXPECT_EQ(window->findChild<QPlainTextEdit*>()->accessibleName(), "Release notes");
    EXPECT_EQ(buttons(window), (Texts{"Skip This Version", "Later", "Install"}));

    if (button.isEmpty()) {
      QTest::keyClick(window, Qt::Key_Escape);
    } else {
      click(window, button);
    }
    settle();
    EXPECT_EQ(f.driver.window(), nullptr);
    // Replies are recorded as the numbers of UpdateReply: skip 0, install 1, later 2. A list of
    // one also proves that closing the window did not reply a second time.
    EXPECT_EQ(f.engine.action(index).calls, std::vector<int>{reply});
    EXPECT_TRUE(f.engine.action(index).released);
  }
}

TEST(ShownNotes, LongNotesShowTheirBeginningAndLongRunsWrapAnywhere) {
  const QString ellipsis(QChar(0x2026));
  const QString words = QStringLiteral("Faster tables. ").repeated(400);  // 6,000 characters
  // A cut at the limit would fall between the first e and its combining accent. The whole letter
  // has to go, which leaves one character less than the limit before the ellipsis.
  const QString accented = QString(maximumShownNotes - 1, 'x') + QStringLiteral("e\u0301e\u0301");
  struct Case {
    QString notes;
    QString shown;
    QTextOption::WrapMode wrap;
  };
  // Notes of exactly the limit show whole, without an ellipsis. The wrap mode depends on the
  // longest run without a space: a run of longestWrappedRun still wraps at words, while the far
  // longer runs of x break anywhere.
  const std::vector<Case> cases = {
      {"Faster tables.", "Faster tables.", QTextOption::WrapAtWordBoundaryOrAnywhere},
      {QString(maximumShownNotes, 'x'), QString(maximumShownNotes, 'x'), QTextOption::WrapAnywhere},
      {QString(256000, 'x'), QString(maximumShownNotes, 'x') + ellipsis, QTextOption::WrapAnywhere},
      // Cut at the limit, spaces before the cut dropped.
      {words, words.left(maximumShownNotes).trimmed() + ellipsis, QTextOption::WrapAtWordBoundaryOrAnywhere},
      // Never between a letter and its accent.
      {accented, accented.left(maximumShownNotes - 1) + ellipsis, QTextOption::WrapAnywhere},
      {QString(longestWrappedRun, 'x') + " a", QString(longestWrappedRun, 'x') + " a",
       QTextOption::WrapAtWordBoundaryOrAnywhere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notes.left(40).toStdString());
    EXPECT_EQ(shownNotes(c.notes), c.shown);
    QPlainTextEdit editor;
    showNotes(editor, c.notes);
    EXPECT_EQ(editor.toPlainText(), c.shown);
    EXPECT_EQ(editor.wordWrapMode(), c.wrap);
    EXPECT_TRUE(editor.isReadOnly());
  }
}

TEST(StandardDriver, OfferWindowShowsTheBeginningOfNotesTooLongToRead) {
  // This converter reads the description without checking for one, so the item must carry it.
  StandardDriver driver({"Vellumrix", "1.0", [](const auto& description, const auto&) { return *description; }});
  ScriptedEngine engine{driver};
  UpdateItem item = offer();
  item.description = std::string(256000, 'x');
  engine.presentOffer(item, {true, 0});
  auto* notes = driver.window()->findChild<QPlainTextEdit*>();
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->toPlainText(), QString(maximumShownNotes, 'x') + QChar(0x2026));
  EXPECT_EQ(notes->wordWrapMode(), QTextOption::WrapAnywhere);
  // A bar that is always there keeps the text width fixed. One that appeared later would narrow
  // the text and have the long notes wrapped again.
  EXPECT_EQ(notes->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << "laid out once, beside its scroll bar";
}

// An information-only offer has no skip button, and Learn More takes the place of Install but
// still replies install, 1. Being critical changes only the heading.
TEST(StandardDriver, InformationOnlyAndCriticalOffers) {
  Fixture f;
  UpdateItem item = offer();
  item.informationOnly = true;
  item.critical = true;
  const auto index = f.engine.presentOffer(item, {false, 0});
  QWidget* window = f.driver.window();
  EXPECT_EQ(buttons(window), (Texts{"Later", "Learn More"}));
  EXPECT_EQ(labels(window), (Texts{"An important update to Vellumrix is available",
                                   "Version 2.0 is out; you have 1.0. Learn More opens its page in your browser."}));
  EXPECT_EQ(window->findChild<QPlainTextEdit*>(), nullptr);
  click(window, "Learn More");
  EXPECT_EQ(f.engine.action(index).calls, std::vector<int>{1});
}

// Without a converter the format alone decides: text in either letter case gets a notes box, while
// html and a missing format get none. The notes are trimmed at both ends only, so the first case
// keeps its inner line break and shows two lines.
TEST(StandardDriver, WithoutANotesConverterOnlyPlainTextNotesShow) {
  const std::vector<std::tuple<std::optional<std::string>, std::string>> cases = {
      {"text", "  line one\nline two \n"}, {"TEXT", "x"}, {"html", "<p>x</p>"}, {std::nullopt, "<p>x</p>"}};
  for (const auto& [format, description] : cases) {
    SCOPED_TRACE(format.value_or("none"));
    StandardDriver driver({"Vellumrix", "1.0", nullptr});
    ScriptedEngine engine(driver);
    UpdateItem item = offer();
    item.description = description;
    item.descriptionFormat = format;
    engine.presentOffer(item, {});
    const auto* box = driver.window()->findChild<QPlainTextEdit*>();
    const bool plain = format && (*format == "text" || *format == "TEXT");
    ASSERT_EQ(box != nullptr, plain);
    if (plain) {
      EXPECT_EQ(box->toPlainText().toStdString(), QString::fromStdString(description).trimmed().toStdString());
    }
  }
}

TEST(StandardDriver, CheckingWindowCancelsAndGivesWayToTheOutcome) {
  Fixture f;
  auto check = f.engine.userCheckStarted();
  QWidget* checking = f.driver.window();
  EXPECT_EQ(labels(checking), Texts{"Checking for updates…"});
  click(checking, "Cancel");
  // An action without a value is recorded as 0, so one 0 means one call, not a skip.
  EXPECT_EQ(f.engine.action(check).calls, std::vector<int>{0});
  // The driver forgets the window as soon as it closes, before settle deletes it.
  EXPECT_EQ(f.driver.window(), nullptr);

  check = f.engine.userCheckStarted();
  QTest::keyClick(f.driver.window(), Qt::Key_Escape);
  EXPECT_EQ(f.engine.action(check).calls, std::vector<int>{0});

  // The outcome replaces the checking window without cancelling the check.
  check = f.engine.userCheckStarted();
  const auto found = f.engine.noUpdateFound({UpdateError::Kind::upToDate, "Vellumrix 1.0 is the newest version."});
  settle();
  EXPECT_EQ(f.engine.action(check).calls, std::vector<int>{});
  EXPECT_TRUE(f.engine.action(check).released);
  QWidget* message = f.driver.window();
  EXPECT_EQ(labels(message), (Texts{"You’re up to date", "Vellumrix 1.0 is the newest version."}));
  // The closed checking window must not stay on screen beside the message.
  EXPECT_EQ(updaterWindowsShown(), 1);
  click(message, "OK");
  EXPECT_EQ(f.engine.action(found).calls, std::vector<int>{0});
}

// Escape must acknowledge just as OK does, or the engine would never get its answer.
TEST(StandardDriver, ErrorWindowAcknowledges) {
  Fixture f;
  const auto error = f.engine.updaterError({UpdateError::Kind::unreachable, "The update server couldn’t be reached."});
  EXPECT_EQ(labels(f.driver.window()), (Texts{"Couldn’t check for updates", "The update server couldn’t be reached."}));
  QTest::keyClick(f.driver.window(), Qt::Key_Escape);
  EXPECT_EQ(f.engine.action(error).calls, std::vector<int>{0});
}

// A user who closes the offer replies later, but a close that the engine asks for must drop the
// reply without calling it.
TEST(StandardDriver, DismissInstallationClosesWithoutAReply) {
  Fixture f;
  const auto index = f.engine.presentOffer(offer(), {});
  f.engine.dismissInstallation();
  settle();
  EXPECT_EQ(f.driver.window(), nullptr);
  EXPECT_TRUE(f.engine.action(index).calls.empty());
  EXPECT_TRUE(f.engine.action(index).released);
}

TEST(StandardDriver, FocusBringsTheWindowBack) {
  Fixture f;
  f.engine.presentOffer(offer(), {});
  // Hiding is not closing: the driver still holds the window, so focusing shows the same offer
  // again.
  f.driver.window()->hide();
  EXPECT_TRUE(f.engine.focusUpdate());
  EXPECT_TRUE(f.driver.window()->isVisible());
}

// These steps end in the empty overrides of StandardDriver, so no window may be held or shown
// after them.
TEST(StandardDriver, StepsTheFeedEngineNeverTakesShowNothing) {
  Fixture f;
  f.engine.permissionRequested({});
  f.engine.releaseNotesLoaded("<p>notes</p>");
  f.engine.releaseNotesFailed({UpdateError::Kind::other, "x"});
  f.engine.downloadStarted();
  f.engine.downloadLengthExpected(10);
  f.engine.downloadDataReceived(5);
  f.engine.extractionStarted();
  f.engine.extractionProgress(0.5);
  f.engine.readyToInstall();
  f.engine.installing(true);
  f.engine.installedAndRelaunched(true);
  EXPECT_EQ(f.driver.window(), nullptr);
  EXPECT_EQ(updaterWindowsShown(), 0);
}

// A start that fails is counted as well, which makes two starts here. The reaction runs once for
// each check.
TEST(ScriptedEngine, CountsStartsAndChecksAndFailsStartOnRequest) {
  Fixture f;
  EXPECT_EQ(f.engine.start(), std::nullopt);
  f.engine.failStartWith("no feed");
  EXPECT_EQ(f.engine.start(), "no feed");
  int reactions = 0;
  f.engine.onCheck([&] { ++reactions; });
  f.engine.checkForUpdates();
  f.engine.checkForUpdates();
  EXPECT_EQ(f.engine.starts(), 2);
  EXPECT_EQ(f.engine.checks(), 2);
  EXPECT_EQ(reactions, 2);
  EXPECT_EQ(f.engine.feedAddress(), std::nullopt);
  f.engine.setFeedAddress(QUrl("https://example.com/feed.xml"));
  EXPECT_EQ(f.engine.feedAddress(), QUrl("https://example.com/feed.xml"));
}

// The name comes from the display name, then the bundle name, then the process name; the test
// fills them in from the last to the first. The version has no such fallback and stays empty when
// the bundle gives none.
TEST(ProgramFacts, NameAndVersionFromTheMainBundle) {
  sillwork::MainBundle bundle;
  bundle.processName = "vellumrix";
  EXPECT_EQ(programFacts(bundle), (ProgramFacts{"vellumrix", ""}));
  bundle.name = "Vellumrix";
  bundle.shortVersion = "0.1.0";
  EXPECT_EQ(programFacts(bundle), (ProgramFacts{"Vellumrix", "0.1.0"}));
  bundle.displayName = "";  // an empty name still counts
  EXPECT_EQ(programFacts(bundle), (ProgramFacts{"", "0.1.0"}));
}

}  // namespace
}  // namespace updateengine
