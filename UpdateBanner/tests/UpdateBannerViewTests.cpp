// The bar and its popover, offscreen, used as a person would: text by width, buttons by stage,
// What’s New, the popover's keys, the window's shortcuts, and the Spanish texts. Saves pictures of
// the bar and the popover in both languages in screenshots/.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "TestSupport/TempFolder.h"
#include "UpdateBanner/Engine/ShownNotes.h"
#include "UpdateBanner/UpdateBannerHost.h"
#include "UpdateBanner/UpdateBannerView.h"
#include "support/BannerFixture.h"

namespace updatebanner::testing {
namespace {

using Action = UpdateBannerAction;
using Choice = UpdateBannerChoice;
using Stage = UpdateBannerStage;

// Tests here go through showOn, which places the offer, lays the window out and returns the bar,
// and then click and type on that bar. Each new offer brings a new bar, so a view must not be kept
// across calls to showOn.
class UpdateBannerViewTest : public BannerTest {
 protected:
  // The offer shown on a window, as the program shows it; the bar that carries it.
  UpdateBannerView* showOn(QMainWindow* window, UpdateBanner::Offer offer) {
    // The handler writes into the fixture, so what a person chose can be read from choices after
    // the bar has gone.
    banner->show(std::move(offer), [this](Choice choice) { choices.push_back(choice); });
    // This is EXPECT because ASSERT can be used only in functions that return nothing, and this
    // one returns the view.
    EXPECT_EQ(banner->host().window(), window);
    layOut(window);
    return banner->host().view();
  }

  // Delivers pending resize events first and then runs each layout at once, nested ones included,
  // so that sizes and positions can be read straight away. The widget must have a layout of its
  // own.
  static void layOut(QWidget* window) {
    QCoreApplication::processEvents();
    window->layout()->activate();
    for (auto* layout : window->findChildren<QLayout*>()) layout->activate();
  }

  // The bar's buttons, left to right, by name.
  static std::vector<QString> buttonNames(UpdateBannerView* view) {
    std::vector<QPushButton*> buttons;
    for (auto* button : view->findChildren<QPushButton*>()) {
      // isHidden asks about the button's own state, whereas isVisible would also be false when a
      // parent is not showing.
      if (!button->isHidden()) buttons.push_back(button);
    }
    // x() is relative to the parent, so the order is right only for buttons that share one parent
    // and have been laid out; showOn sees to the layout.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    std::vector<QString> names;
    // Object names are compared, not titles, so the result does not depend on the language.
    for (auto* button : buttons) names.push_back(button->objectName());
    return names;
  }

  // Clicks the button as a person would. The result is null when the click opened no popover, so
  // callers that go on to use it should check it first.
  QDialog* openNotes(UpdateBannerView* view) {
    QTest::mouseClick(view->button(Action::whatsNew), Qt::LeftButton);
    return qobject_cast<QDialog*>(view->notesPopover());
  }

  // Choices are kept in order and not cleared between offers, so an expectation lists everything
  // chosen since the test began.
  std::vector<Choice> choices;
};

TEST_F(UpdateBannerViewTest, ShowsNothingWithoutAnOffer) {
  // With attaching off the host places no bar of its own, so the view built by hand below is the
  // only one on the window.
  banner->attachesToWindows = false;
  QMainWindow* window = showMainWindow();
  auto* view = new UpdateBannerView(*banner, window->centralWidget());
  EXPECT_TRUE(view->findChildren<QPushButton*>().isEmpty());
  EXPECT_EQ(view->offerText(), "");
  // The view was built before there was an offer and has to fill itself in when one arrives, and
  // empty itself again when it ends.
  banner->show(makeOffer(), nullptr);
  EXPECT_EQ(view->findChildren<QPushButton*>().size(), 4);
  EXPECT_EQ(view->accessibleName(), "Update available");
  banner->dismiss(Choice::later);
  // The buttons are looked for only after a turn of the event loop, which gives the view time to
  // drop them.
  nextTurn();
  EXPECT_TRUE(view->findChildren<QPushButton*>().isEmpty());
  EXPECT_EQ(view->offerText(), "");
}

TEST_F(UpdateBannerViewTest, TheTextShortensAsTheWindowNarrows) {
  QMainWindow* window = showMainWindow({1400, 600});
  UpdateBannerView* view = showOn(window, makeOffer());
  std::vector<QString> shown;
  // Goes through 53 widths, from 1400 down to 360 in steps of 20, and notes a text only when it
  // differs from the one before. Exactly three entries therefore also show that the bar never goes
  // back to a longer text on the way down.
  for (int width = 1400; width >= 360; width -= 20) {
    window->resize(width, 600);
    layOut(window);
    if (shown.empty() || shown.back() != view->offerText()) shown.push_back(view->offerText());
  }
  EXPECT_EQ(shown, (std::vector<QString>{"Vellumrix 2.4 is available You have version 2.3.",
                                         "Vellumrix 2.4 is available", "Version 2.4"}));
}

TEST_F(UpdateBannerViewTest, ButtonsAndInstallTitleFollowTheStage) {
  const QUrl notesURL("https://example.com/notes");
  struct Case {
    Stage stage;
    QString notes;
    std::optional<QUrl> url;
    std::vector<QString> buttons;
    QString install;
  };
  // What's New needs either notes or an address, and Skip is missing only while installing. The
  // install title changes only at that stage too; a downloaded update still reads "Install".
  const Case cases[] = {
      {Stage::notDownloaded, "Notes", std::nullopt, {"whatsNew", "skip", "later", "install"}, "Install"},
      {Stage::notDownloaded, "", notesURL, {"whatsNew", "skip", "later", "install"}, "Install"},
      {Stage::notDownloaded, "", std::nullopt, {"skip", "later", "install"}, "Install"},
      {Stage::downloaded, "Notes", std::nullopt, {"whatsNew", "skip", "later", "install"}, "Install"},
      {Stage::installing, "Notes", std::nullopt, {"whatsNew", "later", "install"}, "Restart to Update"},
      {Stage::installing, "", std::nullopt, {"later", "install"}, "Restart to Update"},
  };
  QMainWindow* window = showMainWindow({1000, 600});
  for (const auto& test : cases) {
    // Each row replaces the offer of the row before on the same window without dismissing it, so
    // the view has to be taken afresh from showOn.
    UpdateBannerView* view = showOn(window, makeOffer("2.4", test.notes, test.url, test.stage));
    EXPECT_EQ(buttonNames(view), test.buttons) << static_cast<int>(test.stage);
    EXPECT_EQ(view->button(Action::install)->text(), test.install);
    EXPECT_EQ(view->installTitle(), test.install);
    // The popover is opened only for rows with notes: in the row that has just an address, the
    // click would open the address instead.
    if (!test.notes.isEmpty()) {
      QDialog* popover = openNotes(view);
      ASSERT_NE(popover, nullptr);
      EXPECT_EQ(popover->findChild<QPushButton*>("install")->text(), test.install);
      // The popover is closed before the next row replaces the offer beneath it.
      QTest::keyClick(popover, Qt::Key_Escape);
    }
  }
}

TEST_F(UpdateBannerViewTest, WhatsNewWithoutNotesOpensOnlyWebAddresses) {
  const struct {
    const char* address;
    bool opens;
  } cases[] = {
      {"https://example.com/notes", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
  };
  QMainWindow* window = showMainWindow();
  for (const auto& test : cases) {
    opened.clear();
    const QUrl address(QString::fromLatin1(test.address));
    UpdateBannerView* view = showOn(window, makeOffer("2.4", "", address));
    QTest::mouseClick(view->button(Action::whatsNew), Qt::LeftButton);
    // The whole list is compared, so an address that is allowed must be opened exactly once and
    // unchanged, and a refused one not at all.
    EXPECT_EQ(opened, test.opens ? std::vector<QUrl>{address} : std::vector<QUrl>{}) << test.address;
    // Without notes no popover opens, and a refused address does not bring up an empty one in its
    // place.
    EXPECT_FALSE(view->showNotes()) << test.address;
    EXPECT_TRUE(banner->offer().has_value());
  }
}

TEST_F(UpdateBannerViewTest, ThePopoverShowsTheNotesClosesOnEscapeAndInstallsOnReturn) {
  QMainWindow* window = showMainWindow();
  const QUrl address("https://example.com/notes");
  const QString text =
      "Faster tables.\nFewer crashes.\n\nMemo fields in full.\nCode pages kept.\nA longer line of notes that wraps in "
      "the popover's narrow column.";
  UpdateBannerView* view = showOn(window, makeOffer("2.4", text, address));
  QDialog* popover = openNotes(view);
  ASSERT_NE(popover, nullptr);
  EXPECT_TRUE(view->showNotes());
  EXPECT_EQ(popover->width(), 380);
  auto* notes = popover->findChild<QPlainTextEdit*>();
  EXPECT_EQ(notes->toPlainText(), text);
  EXPECT_TRUE(notes->isReadOnly());
  // 320 is the greatest height of the notes; short notes get only as much as they need.
  EXPECT_LT(notes->height(), 320);
  layOut(popover);
  EXPECT_FALSE(notes->verticalScrollBar()->isVisible());  // short notes show whole
  // Open Release Notes opens the address and leaves the popover open.
  auto* open = popover->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(open, nullptr);
  ASSERT_EQ(open->text(), "Open Release Notes");
  QTest::mouseClick(open, Qt::LeftButton);
  EXPECT_EQ(opened, std::vector<QUrl>{address});
  EXPECT_TRUE(view->showNotes());
  QTest::keyClick(popover, Qt::Key_Escape);
  EXPECT_FALSE(view->showNotes());
  EXPECT_TRUE(banner->offer().has_value());
  // Escape closes only the popover. It is not a choice, so the handler has not run and the offer
  // is still open.
  EXPECT_TRUE(choices.empty());
  popover = openNotes(view);
  // The key goes to the popover itself, not to a button, so Install has to be what Return triggers
  // by default.
  QTest::keyClick(popover, Qt::Key_Return);
  EXPECT_EQ(choices, std::vector<Choice>{Choice::install});
  EXPECT_FALSE(banner->offer().has_value());
}

// What a screen reader finds: the bar as a notification of the offer, the popover as a dialog of
// the bar's window named by its title, among the program's windows, with its notes named.
TEST_F(UpdateBannerViewTest, AReaderHearsTheBarAsANotificationAndThePopoverAsANamedDialog) {
  QMainWindow* window = showMainWindow({1400, 600});
  UpdateBannerView* view = showOn(window, makeOffer("2.4", "Faster tables."));
  // The interface belongs to Qt and is not deleted here. It reads the widget anew on each
  // question, so the same reference serves after the window is narrowed.
  QAccessibleInterface& bar = *QAccessible::queryAccessibleInterface(view);
  EXPECT_EQ(bar.role(), QAccessible::Notification);
  EXPECT_EQ(bar.text(QAccessible::Name), "Update available");
  EXPECT_EQ(bar.text(QAccessible::Description), "Vellumrix 2.4 is available You have version 2.3.");
  // Narrowed, the bar shows less; a reader still hears the whole offer.
  window->resize(420, 600);
  layOut(window);
  // The description has to come from the offer and not from the text on display, which is shorter
  // at this width.
  EXPECT_EQ(bar.text(QAccessible::Description), "Vellumrix 2.4 is available You have version 2.3.");

  QDialog* popover = openNotes(view);
  ASSERT_NE(popover, nullptr);
  EXPECT_TRUE(popover->isWindow());
  // The popover is a window of its own but has the carrying window as its parent, which ties the
  // dialog to the window it was opened from.
  EXPECT_EQ(popover->parentWidget(), window);
  QAccessibleInterface& dialog = *QAccessible::queryAccessibleInterface(popover);
  EXPECT_EQ(dialog.role(), QAccessible::Dialog);
  EXPECT_EQ(dialog.text(QAccessible::Name), "What’s New in Vellumrix 2.4");
  QAccessibleInterface& program = *QAccessible::queryAccessibleInterface(qApp);
  EXPECT_GE(program.indexOfChild(&dialog), 0) << "the popover is one of the program's windows";
  auto* notes = popover->findChild<QPlainTextEdit*>();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(notes)->text(QAccessible::Name), "Release notes");

  // Another of the program's windows taking the keys closes it, as a click beside a popover does.
  const auto takesTheKeys = [](QWidget* widget) {
    // Focus moves between windows through events, so this polls until the window system reports
    // the change or the wait runs out.
    return QTest::qWaitFor([widget] { return QGuiApplication::focusWindow() == widget->windowHandle(); });
  };
  // The popover must really hold the keys first. Otherwise activating the window would take
  // nothing away from it, and the closing would not be tested.
  ASSERT_TRUE(takesTheKeys(popover));
  window->activateWindow();
  ASSERT_TRUE(takesTheKeys(window));
  EXPECT_FALSE(view->showNotes());
  EXPECT_TRUE(banner->offer().has_value());
}

TEST_F(UpdateBannerViewTest, LongNotesScrollWithinTheirLimitAndNoAddressMeansNoLink) {
  QMainWindow* window = showMainWindow();
  QStringList lines;
  // Eighty lines are far more than 320 pixels can hold, so the limit has to take effect.
  for (int i = 1; i <= 80; ++i) lines << QStringLiteral("• Change number %1 to the table reader").arg(i);
  UpdateBannerView* view = showOn(window, makeOffer("2.4", lines.join('\n')));
  QDialog* popover = openNotes(view);
  popover->layout()->activate();
  auto* notes = popover->findChild<QPlainTextEdit*>();
  EXPECT_EQ(notes->height(), 320);
  // A scroll range above 0 means that the lines beyond the limit can still be reached.
  EXPECT_GT(notes->verticalScrollBar()->maximum(), 0);
  // The offer has no address, so none of the popover's buttons may be the link, wherever in the
  // popover it sits.
  for (auto* button : popover->findChildren<QPushButton*>()) EXPECT_NE(button->text(), "Open Release Notes");
}

TEST_F(UpdateBannerViewTest, NotesOfOneEndlessRunShowTheirBeginningWrappedWithinTheLimit) {
  QMainWindow* window = showMainWindow();
  // The run has no spaces, so it offers no word end to wrap at, and it is long enough to be cut.
  UpdateBannerView* view = showOn(window, makeOffer("2.4", QString(256000, 'x')));
  QDialog* popover = openNotes(view);
  popover->layout()->activate();
  QCoreApplication::processEvents();
  auto* notes = popover->findChild<QPlainTextEdit*>();
  // The ellipsis comes after the cut, so the shown text is one character longer than
  // maximumShownNotes.
  EXPECT_EQ(notes->toPlainText(), QString(updateengine::maximumShownNotes, 'x') + QChar(0x2026));
  EXPECT_EQ(notes->height(), 320);
  EXPECT_EQ(popover->width(), 380);
  EXPECT_GT(notes->verticalScrollBar()->maximum(), 0);
  // Wrapping only between words would leave one very long line and a horizontal scroll range; 0
  // means the run is broken inside the word.
  EXPECT_EQ(notes->horizontalScrollBar()->maximum(), 0) << "the run wraps";
}

TEST_F(UpdateBannerViewTest, FeedTextsShowAsPlainText) {
  QMainWindow* window = showMainWindow();
  // Both the version and the notes carry markup, as they reach different widgets: the title label
  // and the text field.
  UpdateBannerView* view = showOn(window, makeOffer("<b>2.4</b>", "<i>x</i> &amp;"));
  QDialog* popover = openNotes(view);
  auto* title = popover->findChild<QLabel*>();
  EXPECT_EQ(title->textFormat(), Qt::PlainText);
  EXPECT_EQ(title->text(), "What’s New in Vellumrix <b>2.4</b>");
  // The entity must stay as its five characters; if the text were read as HTML, it would show as a
  // single ampersand and the tags would vanish.
  EXPECT_EQ(popover->findChild<QPlainTextEdit*>()->toPlainText(), "<i>x</i> &amp;");
}

TEST_F(UpdateBannerViewTest, ShortcutsWorkInTheCarryingWindow) {
  QMainWindow* window = showMainWindow();
  const auto keys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  // While installing there is no Skip This Version, so its key does nothing.
  showOn(window, makeOffer("2.4", "", std::nullopt, Stage::installing));
  // The key goes to the window, not to the bar, because the shortcuts have to work wherever the
  // focus is in that window.
  QTest::keyClick(window, Qt::Key_S, keys);
  EXPECT_TRUE(choices.empty());
  QTest::keyClick(window, Qt::Key_L, keys);
  EXPECT_EQ(choices, std::vector<Choice>{Choice::later});
  // Gives the dismissed bar a turn to go. Qt treats two live shortcuts on the same keys as
  // ambiguous and would not trigger either of them in the normal way.
  nextTurn();
  UpdateBannerView* view = showOn(window, makeOffer());
  QTest::keyClick(window, Qt::Key_N, keys);
  EXPECT_TRUE(view->showNotes());
  // The popover is a window of its own, so Escape is sent there and not to the window that carries
  // the bar.
  QTest::keyClick(view->notesPopover(), Qt::Key_Escape);
  QTest::keyClick(window, Qt::Key_I, keys);
  // The first entry is still the Later from the installing offer; opening and closing the notes
  // added nothing.
  EXPECT_EQ(choices, (std::vector<Choice>{Choice::later, Choice::install}));
}

TEST_F(UpdateBannerViewTest, TooltipsShowTheKeysAndHintsSayWhatEachButtonDoes) {
  QMainWindow* window = showMainWindow();
  UpdateBannerView* view = showOn(window, makeOffer());
  // The hints are filled in from the offer, here with version 2.4 and the name Vellumrix, so they
  // have to change when the offer does.
  const struct {
    Action action;
    const char* tooltip;
    const char* hint;
  } cases[] = {
      {Action::whatsNew, "Ctrl+Alt+Meta+N", "Shows what changed in version 2.4."},
      {Action::skip, "Ctrl+Alt+Meta+S", "Won’t offer version 2.4 again. Later versions still show here."},
      {Action::later, "Ctrl+Alt+Meta+L", "Hides this until the next check."},
      {Action::install, "Ctrl+Alt+Meta+I", "Opens the download page for Vellumrix in your browser."},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(view->button(test.action)->toolTip(), test.tooltip);
    EXPECT_EQ(view->button(test.action)->accessibleDescription(), test.hint);
  }
  EXPECT_EQ(view->objectName(), "UpdateBanner");
  EXPECT_EQ(view->accessibleName(), "Update available");
}

TEST_F(UpdateBannerViewTest, TheBannersLanguageFollowsTheLanguageRule) {
  struct Case {
    const char* name;
    sillwork::LanguageInputs inputs;
    QString later;
  };
  // A tool takes the first listed language the banner has texts for: fr-FR is passed over and
  // es-ES is used before en-US is reached. With French and German alone, English remains. In the
  // fourth row es-ES stands only in the third list and does not bring Spanish in, because the
  // first two hold nothing but English.
  const Case cases[] = {
      {"tool, es-MX", toolInputs({"es-MX"}), "Más tarde"},
      {"tool, fr-FR then es-ES", toolInputs({"fr-FR", "es-ES", "en-US"}), "Más tarde"},
      {"tool, fr-FR and de-DE", toolInputs({"fr-FR", "de-DE"}), "Later"},
      {"the program: English only", {{"en"}, {"en"}, {"es-ES"}, true}, "Later"},
      {"an application in Spanish", {{"Base", "en", "es"}, {"es-419"}, {"en-US"}, true}, "Más tarde"},
  };
  for (const auto& test : cases) EXPECT_EQ(BannerTexts::choose(test.inputs).text("Later"), test.later) << test.name;
  // Without a Spanish folder the English keys show.
  vx::testing::TempFolder folder;
  std::filesystem::create_directories(folder / "Texts.bundle/en.lproj");
  // The English file is empty as well, so no text is found at all and the key "Later" is shown as
  // it stands.
  vx::testing::writeFile(folder / "Texts.bundle/en.lproj/Localizable.json", "{}");
  sillwork::ResourceBundle bundle(QString::fromStdString((folder / "Texts.bundle").string()));
  EXPECT_EQ(BannerTexts::choose(toolInputs({"es"}), bundle).text("Later"), "Later");
}

TEST_F(UpdateBannerViewTest, TheBarAndPopoverInSpanish) {
  // The language is settled when the banner is made, so the banner is replaced before an offer is
  // shown.
  makeBanner(toolInputs({"es-ES"}));
  QMainWindow* window = showMainWindow({1400, 600});
  UpdateBannerView* view = showOn(window, makeOffer("2.4", "Notas", QUrl("https://example.com")));
  EXPECT_EQ(view->offerText(), "Vellumrix 2.4 está disponible Versión instalada: 2.3.");
  EXPECT_EQ(view->accessibleName(), "Actualización disponible");
  const struct {
    Action action;
    const char* title;
    const char* hint;
  } cases[] = {
      {Action::whatsNew, "Novedades", "Muestra los cambios de la versión 2.4."},
      {Action::skip, "Omitir esta versión",
       "No se volverá a ofrecer la versión 2.4. Las versiones posteriores seguirán apareciendo aquí."},
      {Action::later, "Más tarde", "Oculta este aviso hasta la próxima comprobación."},
      {Action::install, "Instalar", "Abre la página de descarga de Vellumrix en el navegador."},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(view->button(test.action)->text(), test.title);
    EXPECT_EQ(view->button(test.action)->accessibleDescription(), test.hint);
  }
  // The narrow width brings up the shortest text, so the Spanish wording of that form is checked
  // too.
  window->resize(420, 600);
  layOut(window);
  EXPECT_EQ(view->offerText(), "Versión 2.4");
  QDialog* popover = openNotes(view);
  EXPECT_EQ(popover->findChild<QLabel*>()->text(), "Novedades de Vellumrix 2.4");
  EXPECT_EQ(popover->windowTitle(), "Novedades de Vellumrix 2.4");
  EXPECT_EQ(popover->findChild<QPlainTextEdit*>()->accessibleName(), "Notas de la versión");
  // The list holds the title of each button in the popover, so a button left in English or added
  // without a translation makes the comparison fail.
  QStringList titles;
  for (auto* button : popover->findChildren<QPushButton*>()) titles << button->text();
  EXPECT_EQ(titles, (QStringList{"Abrir notas de la versión", "Cerrar", "Instalar"}));
  // The last entry is the announcement of the offer shown most recently.
  EXPECT_EQ(announcer->texts.back(),
            "Vellumrix 2.4 está disponible. La barra de actualización está en la parte superior de la ventana.");
  // The first banner still has its offer and its popover open, so a new one gives the installing
  // stage a clean start. The earlier view belonged to the old banner, which is why the bar is
  // asked for again below.
  makeBanner(toolInputs({"es-ES"}));
  showOn(window, makeOffer("2.4", "", std::nullopt, Stage::installing));
  EXPECT_EQ(banner->host().view()->button(Action::install)->text(), "Reiniciar para actualizar");
}

// Pictures for people to look at: the bar on a window at three widths, and the popover.
TEST_F(UpdateBannerViewTest, SavesPicturesOfTheBarAndPopover) {
  const QString folder = QDir::current().filePath(QStringLiteral("screenshots"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::pair<const char*, sillwork::LanguageInputs> languages[] = {{"en", toolInputs({"en-US"})},
                                                                        {"es", toolInputs({"es-ES"})}};
  const QString notes = QStringLiteral(
      "• Tables open up to three times faster.\n• Exports keep the code page of the table.\n"
      "• The record inspector shows memo fields in full.\n• Fixes a crash when a memo file is missing.");
  for (const auto& [language, inputs] : languages) {
    // Each language gets its own banner, as the texts do not change on one that already exists.
    makeBanner(inputs);
    QMainWindow* window = showMainWindow({1000, 360});
    UpdateBannerView* view = showOn(window, makeOffer("2.4", notes, QUrl("https://example.com/notes")));
    for (int width : {1000, 640, 520}) {
      window->resize(width, 360);
      layOut(window);
      const QString name = QStringLiteral("update-banner-%1-%2.png").arg(QLatin1String(language)).arg(width);
      // The pictures are not compared with anything; the test fails only when one cannot be
      // written.
      EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name)));
    }
    window->resize(1000, 360);
    layOut(window);
    QDialog* popover = openNotes(view);
    // The popover is laid out before its geometry is used for the size of the picture and for its
    // place in it.
    layOut(popover);
    // The window with the popover laid over it where it opened.
    QPixmap picture(window->size().expandedTo(QSize(1000, popover->geometry().bottom() + 20 - window->y())));
    // The picture reaches 20 pixels below the popover when that hangs out under the window. With
    // the window at y 50 and the popover's bottom at 499 it is 469 high, not 360, and the part the
    // window does not cover stays white.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, window->grab());
    // Both positions are in screen coordinates, so the window's corner is subtracted: a popover at
    // (300, 90) over a window at (100, 50) is drawn at (200, 40). geometry() leaves out the frame,
    // as grab() does.
    painter.drawPixmap(popover->pos() - window->geometry().topLeft(), popover->grab());
    // The painter has to finish with the pixmap before the picture is saved.
    painter.end();
    const QString name = QStringLiteral("update-banner-%1-popover.png").arg(QLatin1String(language));
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name)));
    QTest::keyClick(popover, Qt::Key_Escape);
  }
}

}  // namespace
}  // namespace updatebanner::testing
