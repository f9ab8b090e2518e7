/*
 * Checks how the menu language is chosen, how menu texts are looked up and filled in, and how the
 * standard menus are laid out and act. The language tests are mostly tables of inputs with the
 * answer expected, passed to the rule directly. One of them starts this same program again as a
 * child, since the environment belongs to a whole process. The menu tests build real windows and
 * compare item titles in order. They need the QApplication that the support files register with
 * gtest.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>

#include "Sillwork/LanguageRule.h"
#include "Sillwork/MenuBar.h"
#include "Sillwork/MenuBaseline.h"
#include "TestSupport/TempFolder.h"
#include "support/ActiveWindow.h"

namespace sillwork {
namespace {

using Strings = std::vector<std::string>;

const Strings& supported() { return MenuBaseline::supportedLanguages(); }

TEST(LanguageRule, ReducesIdentifiersToTheirLanguage) {
  // Cutting at the first separator would not pass: es-MX loses its region, but xx-YY has to come
  // back whole.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"es-MX", "es"},  {"es_419", "es"}, {"en-GB", "en"}, {"de", "de"},       {"zh-Hant-TW", "zh"},
      {"Base", "Base"}, {"C", "C"},       {"", ""},        {"xx-YY", "xx-YY"},
  };
  for (const auto& [identifier, code] : cases) EXPECT_EQ(languageCode(identifier), code) << identifier;
}

TEST(LanguageRule, ApplicationFollowsItsFirstPreferredLocalization) {
  struct Case {
    Strings localizations, preferredLocalizations, userLanguages;
    bool application;
    std::string expected;
  };
  // In the first row the bundle's es wins over the user's en-US. In the fourth the bundle prefers
  // German, which gives English even though the user lists es-ES first.
  const std::vector<Case> cases{
      {{"Base", "en", "es"}, {"es"}, {"en-US"}, false, "es"},
      {{"Base", "en", "es"}, {"en", "es"}, {"es-ES"}, false, "en"},
      {{"Base", "de"}, {"de"}, {"es-ES", "en"}, false, "en"},  // German only: English menus for everyone
      {{"Base", "es"}, {"es-419"}, {}, false, "es"},
      {{"Base"}, {"Base"}, {"es"}, true, "en"},  // ".app" alone makes it an application
      {{"Base"}, {}, {"es"}, true, "en"},
      {{"en"}, {"en"}, {"es-MX", "es"}, false, "en"},  // the program: English texts only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseLanguage({c.localizations, c.preferredLocalizations, c.userLanguages, c.application}, supported()),
              c.expected)
        << c.preferredLocalizations.size() << " " << c.expected;
  }
}

TEST(LanguageRule, ToolsAndTestHostsFollowTheUser) {
  // The first supported language in the user's order wins, so fr-FR is passed over for es-ES. A
  // list with none, or an empty one, gives English, and ES in capitals still counts as es.
  const std::vector<std::pair<Strings, std::string>> cases{
      {{"fr-FR", "es-ES", "en-US"}, "es"},
      {{"fr-FR", "de-DE"}, "en"},
      {{}, "en"},
      {{"C"}, "en"},
      {{"ES"}, "es"},
      {{"en", "es"}, "en"},
  };
  for (const auto& [languages, expected] : cases) {
    EXPECT_EQ(chooseLanguage({{}, {}, languages, false}, supported()), expected);
    // A bundle with Base alone has to behave like one with no localizations. The same lists with
    // the application flag set give English in the test above.
    EXPECT_EQ(chooseLanguage({{"Base"}, {"Base"}, languages, false}, supported()), expected);
  }
}

TEST(LanguageRule, OnlyAPathEndingInDotAppIsAnApplication) {
  MainBundle bundle;
  // The ending is matched exactly: capitals or a slash after it make the path an ordinary one.
  for (const auto& [path, application] : std::vector<std::pair<std::string, bool>>{{"/Applications/Tool.app", true},
                                                                                   {"/opt/Tool.APP", false},
                                                                                   {"/opt/app", false},
                                                                                   {"/opt/Tool.app/", false}}) {
    bundle.path = path;
    EXPECT_EQ(bundle.isApplicationBundle(), application) << path;
    // The user's language is es each time, so the path alone decides between en and es.
    EXPECT_EQ(chooseLanguage(languageInputs(bundle, {"es"}), supported()), application ? "en" : "es") << path;
  }
}

TEST(MainBundle, AHostIsABareExecutable) {
  const auto host = MainBundle::host();
  // This is the name of the test executable, so renaming the build target means changing it here
  // too.
  EXPECT_EQ(host.processName, "MenuBaselineTests");
  EXPECT_EQ(host.path, std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));
  EXPECT_FALSE(host.name || host.displayName || host.shortVersion);
  EXPECT_TRUE(host.localizations.empty());
  EXPECT_EQ(MainBundle::main(), host);
}

// The user's languages come from the environment; each case runs this program again under it.
TEST(LanguageRule, DISABLED_ChildPrintsTheProcessLanguage) {
  // The parent test searches the output for this exact text, line end included, so the two must
  // change together.
  std::printf("menuLanguage=%s\n", MenuBaseline::menuLanguage().c_str());
}

TEST(LanguageRule, UserLanguagesComeFromTheEnvironment) {
  // LANGUAGE outranks LANG, and its list is tried in order, so fr_FR:es_ES gives es. LC_ALL hides
  // LC_MESSAGES: German is then the language asked for, and the answer is en, not es.
  const std::vector<std::pair<std::vector<std::pair<QString, QString>>, std::string>> cases{
      {{{"LANG", "es_MX.UTF-8"}}, "es"},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "es"}}, "es"},
      {{{"LANG", "C"}}, "en"},
      {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, "en"},
      {{{"LANGUAGE", "fr_FR:es_ES"}, {"LANG", "fr_FR.UTF-8"}}, "es"},
  };
  for (const auto& [variables, expected] : cases) {
    auto environment = QProcessEnvironment::systemEnvironment();
    // Removed first so that the settings of whoever runs the tests cannot decide a case that
    // leaves a variable out.
    for (const auto* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) environment.remove(name);
    for (const auto& [name, value] : variables) environment.insert(name, value);
    QProcess child;
    child.setProcessEnvironment(environment);
    // The child's test is disabled so that a normal run skips it, hence the extra flag. The filter
    // keeps the child to that one test; without it the child would run this test too and start
    // children of its own.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=*ChildPrintsTheProcessLanguage"});
    ASSERT_TRUE(child.waitForFinished(60000));
    // Looks for the line within the output because gtest prints its own lines around it. The line
    // end keeps a longer code that merely begins with the expected one from matching.
    EXPECT_TRUE(child.readAllStandardOutput().contains(("menuLanguage=" + expected + "\n").c_str()))
        << variables.front().first.toStdString() << "=" << variables.front().second.toStdString();
  }
}

TEST(FormatText, FillsPlaceholdersInOrderOrByPosition) {
  // A placeholder without an argument stays as it is, and so do %d and a lone percent sign. The
  // last row shows that inserted text is not scanned again: an argument containing %@ keeps it.
  const std::vector<std::tuple<QString, QStringList, QString>> cases{
      {"%@ Help", {"Vellumrix"}, "Vellumrix Help"},
      {"%@ %@ is available", {"Vellumrix", "2.0"}, "Vellumrix 2.0 is available"},
      {"%2$@ de %1$@", {"a", "b"}, "b de a"},
      {"100%% %@", {"done"}, "100% done"},
      {"%@ and %@", {"one"}, "one and %@"},
      {"%d %", {"x"}, "%d %"},
      {"%@", {"%@ stays"}, "%@ stays"},
  };
  for (const auto& [format, arguments, text] : cases)
    EXPECT_EQ(formatText(format, arguments), text) << format.toStdString();
}

// What one language should show; help is the finished title, with the program's name already
// filled in.
struct TextsCase {
  std::string language;
  QString closeWindow, help;
};

TEST(MenuTexts, CompiledInBundleHoldsEnglishAndSpanish) {
  // French has no texts here, so its row expects the English ones.
  for (const auto& c : std::vector<TextsCase>{{"en", "Close Window", "Vellumrix Help"},
                                              {"es", "Cerrar ventana", "Ayuda de Vellumrix"},
                                              {"fr", "Close Window", "Vellumrix Help"}}) {
    const MenuTexts texts{MenuBaseline::resourceBundle(), c.language};
    EXPECT_EQ(texts.closeWindow(), c.closeWindow) << c.language;
    EXPECT_EQ(texts.helpTitle("Vellumrix"), c.help) << c.language;
  }
}

TEST(MenuTexts, MissingFolderKeyOrTableShowsTheEnglishKey) {
  vx::testing::TempFolder folder;
  std::filesystem::create_directories(folder / "NoSpanish.bundle/en.lproj");
  std::filesystem::create_directories(folder / "Partial.bundle/es.lproj");
  vx::testing::writeFile(folder / "Partial.bundle/es.lproj/Localizable.json", "{\"Close Window\": \"Cerrar ventana\"}");
  std::filesystem::create_directories(folder / "Damaged.bundle/es.lproj");
  // The JSON breaks off inside a string, so it cannot be parsed and has to count as a missing
  // table.
  vx::testing::writeFile(folder / "Damaged.bundle/es.lproj/Localizable.json", "{\"Close Window\": \"Cerr");
  // Partial.bundle shows that the fallback works key by key: the close title is Spanish while the
  // help title stays English. Missing.bundle is never created on disk.
  const std::vector<std::pair<std::string, TextsCase>> cases{
      {"NoSpanish.bundle", {"es", "Close Window", "Tool Help"}},
      {"Partial.bundle", {"es", "Cerrar ventana", "Tool Help"}},
      {"Damaged.bundle", {"es", "Close Window", "Tool Help"}},
      {"Missing.bundle", {"es", "Close Window", "Tool Help"}},
  };
  for (const auto& [name, c] : cases) {
    const MenuTexts texts{ResourceBundle(QString::fromStdString((folder / name).string())), c.language};
    EXPECT_EQ(texts.closeWindow(), c.closeWindow) << name;
    EXPECT_EQ(texts.helpTitle("Tool"), c.help) << name;
  }
}

// The File menu as the application builds it: its own items around the save group.
QMainWindow* windowWithFileMenu() {
  auto* window = new QMainWindow;
  // Closing the window deletes it; a caller that never closes it has to delete it.
  window->setAttribute(Qt::WA_DeleteOnClose);
  auto* file = standardMenu(window->menuBar(), StandardMenu::file);
  file->addAction("Open…");
  // Marks where Close Window will go, so it has to come between the two items: the separator is
  // expected after Open… and before Reload.
  beginSaveGroup(file);
  file->addAction("Reload");
  return window;
}

// Separators become dashes, so one list comparison checks both the items and their grouping.
QStringList titles(const QMenu* menu) {
  QStringList list;
  for (const auto* action : menu->actions()) list << (action->isSeparator() ? "—" : action->text());
  return list;
}

TEST(MenuBaseline, PlacesCloseWindowBeforeTheSaveGroupAndOneHelpItem) {
  QPointer<QMainWindow> window = windowWithFileMenu();
  int builds = 0;
  // The window is its parent and frees it, so it must not be deleted separately.
  auto* extra = new QAction("Release Notes", window);
  const MenuBaseline baseline(CloseWindowAction::standard, MenuHelp("Vellumrix", QKeySequence("Ctrl+?"), [] {}), [&] {
    ++builds;
    return QList<QAction*>{extra};
  });
  // The builder of extra items has already run when the constructor returns. The same check after
  // placeIn shows that making and placing the commands does not run it again.
  EXPECT_EQ(builds, 1);
  const auto commands = baseline.makeCommands(window, {MenuBaseline::resourceBundle(), "es"});
  commands.placeIn(window->menuBar());
  EXPECT_EQ(builds, 1);

  const auto* file = findStandardMenu(window->menuBar(), StandardMenu::file);
  EXPECT_EQ(titles(file), (QStringList{"Open…", "Cerrar ventana", "—", "Reload"}));
  EXPECT_EQ(commands.closeWindow->shortcut(), QKeySequence("Ctrl+W"));
  EXPECT_TRUE(commands.closeWindow->isEnabled());
  const auto* help = findStandardMenu(window->menuBar(), StandardMenu::help);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(titles(help), (QStringList{"Ayuda de Vellumrix", "Release Notes"}));
  EXPECT_EQ(commands.help->shortcut(), QKeySequence("Ctrl+?"));
  // Help has to be the last menu in the bar, after File, which was there before it.
  EXPECT_EQ(window->menuBar()->actions().constLast()->menu(), help);
  // The window was never closed, so its delete-on-close attribute has not freed it.
  delete window;
}

TEST(MenuBaseline, WithoutHelpAddsNoHelpMenu) {
  std::unique_ptr<QMainWindow> window(new QMainWindow);
  menuBaseline(window.get(), CloseWindowAction::standard, std::nullopt);
  EXPECT_EQ(findStandardMenu(window->menuBar(), StandardMenu::help), nullptr);
  const auto* file = findStandardMenu(window->menuBar(), StandardMenu::file);
  ASSERT_NE(file, nullptr);
  // No save group was begun in this window, so a single action also means that no separator was
  // added.
  EXPECT_EQ(file->actions().size(), 1);
}

TEST(MenuBaseline, StandardMenusKeepTheirOrder) {
  QMenuBar bar;
  // Asked for out of order on purpose: each menu has to find its place among those already there.
  for (auto which : {StandardMenu::help, StandardMenu::view, StandardMenu::application, StandardMenu::file}) {
    standardMenu(&bar, which);
  }
  // Asking again returns the existing menu; a second File menu would also show up as a fifth name
  // in the list below.
  EXPECT_EQ(standardMenu(&bar, StandardMenu::file), findStandardMenu(&bar, StandardMenu::file));
  QStringList order;
  // Object names are compared because titles depend on the language.
  for (const auto* action : bar.actions()) order << action->menu()->objectName();
  EXPECT_EQ(order, (QStringList{"sillwork.application", "sillwork.file", "sillwork.view", "sillwork.help"}));
}

}  // namespace
}  // namespace sillwork

// Outside the anonymous namespace: moc defines its members.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // Has to be a slot: QDesktopServices calls its handler by name through the meta-object.
  void open(const QUrl& url) { opened << url; }
};

namespace sillwork {
namespace {

TEST(MenuHelp, FromAnAddressOpensItWithNoShortcut) {
  UrlCatcher catcher;
  // A scheme of the test's own sends the address to the catcher instead of starting a browser.
  QDesktopServices::setUrlHandler("sillwork-test", &catcher, "open");
  const MenuHelp help("Tool", QUrl("sillwork-test://help/start"));
  EXPECT_TRUE(help.shortcut.isEmpty());
  help.action();
  // Handlers are registered for the whole process, so this one is removed before later tests run.
  QDesktopServices::unsetUrlHandler("sillwork-test");
  EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl("sillwork-test://help/start")});
}

class RefusingWindow : public QMainWindow {
 protected:
  // An ignored close event makes close() fail and leaves the window visible.
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST(CloseWindow, CtrlWClosesTheActiveWindowUnlessItRefuses) {
  for (const bool refuses : {false, true}) {
    // Without the delete-on-close attribute, closing merely hides the window, so it can still be
    // asked below whether it is visible.
    std::unique_ptr<QMainWindow> window(refuses ? new RefusingWindow : new QMainWindow);
    menuBaseline(window.get(), CloseWindowAction::standard, std::nullopt);
    // The command acts on the active window, so the key press would prove nothing before this
    // window is active.
    ASSERT_TRUE(testing::showActive(*window));
    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
    // The flag is also the expected result: the window that refuses stays visible, the plain one
    // does not.
    EXPECT_EQ(window->isVisible(), refuses);
  }
}

TEST(CloseWindow, DoesNothingWithoutAnActiveWindow) {
  QMainWindow hidden;
  // A window left active by an earlier test would be the one closed below, so the test stops here
  // in that case.
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  CloseWindowAction::standard.run();
  EXPECT_FALSE(hidden.isVisible());
}

}  // namespace
}  // namespace sillwork

#include "MenuBaselineTests.moc"
