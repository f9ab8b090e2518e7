/*
 * Checks the menu commands against a real AppModel whose services are faked. Menu items are
 * triggered directly or by key press; what they do is read from the model, the fake panels and
 * pasteboard, or the list of shell calls. In the other direction, the model is changed and the
 * items' enabled, checked and title states are read back. Model jobs wait on the manual executor,
 * so a test can stop halfway through a load or an export and look at the menus there.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "Sillwork/LanguageRule.h"
#include "TestSupport/TableWriter.h"
#include "TestSupport/TempFolder.h"
#include "Vellumrix/BuildSettings.h"
#include "Vellumrix/Model/ManualExecutor.h"
#include "Vellumrix/Shell/AboutPanel.h"
#include "Vellumrix/Shell/AppCommands.h"
#include "Vellumrix/Shell/ProgramBundle.h"

namespace vx::shell {
namespace {

using Item = AppCommands::Item;

// NAME and CITY, every `deletedEvery`th record deleted (0: none).
std::string table(int records, int deletedEvery = 0) {
  // With deletedEvery 2, four records give NAME0, *NAME1, NAME2 and *NAME3. Unlike the name, the
  // city keeps its own number in each record.
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < records; ++i) {
    const bool deleted = deletedEvery > 0 && i % deletedEvery == deletedEvery - 1;
    rows.push_back({(deleted ? "*NAME" : "NAME") + std::to_string(i), "CITY" + std::to_string(i)});
  }
  return testing::dbfBytes({{"NAME", 'C', 10}, {"CITY", 'C', 10}}, rows);
}

// The model on a manual executor with its services faked, the commands over it, and a window
// with their menu bar, active as the user would have it.
struct Fixture {
  // Member order matters here. The model takes the executor and fakes declared above it, and the
  // commands take the model and write to calls, so each must exist before its user. Destruction
  // runs in reverse: the window goes before the commands, and the commands before the model.
  std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
  std::shared_ptr<FakeFilePanels> panels = std::make_shared<FakeFilePanels>();
  std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
  AppModel model{{executor, std::make_shared<MemorySettingsStore>(), panels, pasteboard,
                  std::make_shared<FakeAIProvider>(), std::make_shared<FakeGanttPDFWriter>()}};
  std::vector<std::string> calls;
  AppCommands commands;
  QMainWindow window;
  testing::TempFolder folder;

  explicit Fixture(const sillwork::MenuTexts& texts = sillwork::MenuTexts::process())
      : commands(model,
                 {.openWindow = [this](std::string_view id) { calls.push_back("open " + std::string(id)); },
                  .activate = [this] { calls.push_back("activate"); },
                  .checkForUpdates = [this] { calls.push_back("check"); },
                  .openSettings = [this] { calls.push_back("settings"); },
                  .quit = [this] { calls.push_back("quit"); }},
                 texts) {
    commands.installMenuBar(&window);
    window.resize(600, 400);
    window.show();
    window.activateWindow();
    // Qt delivers window shortcuts only to the active window, so key presses sent before this
    // would do nothing.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    testing::writeFile(folder / name, bytes);
    return folder / name;
  }
  std::shared_ptr<OpenedFile> open(const std::filesystem::path& path, bool settle = true) {
    model.open({path});
    executor->runBackground();  // whether it is a folder
    // With settle false, only the main-thread jobs run after the folder check, which leaves the
    // file open but still loading. The cast gives both branches the type void, as the conditional
    // operator needs.
    settle ? executor->settle() : void(executor->runMain());
    // Relies on the model selecting the file it has just opened.
    return model.selectedFile();
  }
  std::filesystem::path plan() const {
    return std::string(VX_SOURCE_DIR) + "/VellumrixKit/tests/data/plan/office-move.xml";
  }

  void press(int key, Qt::KeyboardModifiers modifiers, QWidget* target = nullptr) {
    // Another target is needed when the keys belong to a second window, such as help or the about
    // panel.
    QTest::keyClick(target ? target : &window, Qt::Key(key), modifiers);
  }
};

// The menu bar's item with this title, searched through every menu and submenu.
QAction* item(const QMenuBar* bar, const QString& title) {
  // A std::function rather than auto, because the lambda has to call itself by name. The search
  // goes depth first and tests an action's own title before its submenu, so "Export" finds the
  // submenu's action and not something inside it. Titles must match whole, including any & for a
  // mnemonic; no match gives null.
  std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
    for (auto* action : actions) {
      if (action->text() == title) return action;
      if (action->menu())
        if (auto* found = find(action->menu()->actions())) return found;
    }
    return nullptr;
  };
  return find(bar->actions());
}

QStringList titles(const QMenu* menu) {
  QStringList list;
  for (const auto* action : menu->actions()) {
    // Separators and submenus get visible marks, so one list comparison covers order, grouping and
    // nesting.
    list << (action->isSeparator() ? QStringLiteral("—") : action->text() + (action->menu() ? " ▸" : ""));
  }
  return list;
}

TEST(AppCommands, MenuBarHoldsEveryItemInOrderWithItsShortcut) {
  Fixture f;
  const auto* bar = f.window.menuBar();
  QStringList menus;
  for (const auto* action : bar->actions()) menus << action->text();
  EXPECT_EQ(menus, (QStringList{"Vellumrix", "&File", "&Edit", "&View", "&Help"}));
  // Indexes follow the menu order checked just above: 0 is the program's menu and 4 is Help.
  const auto menu = [&](int i) { return bar->actions()[i]->menu(); };
  EXPECT_EQ(titles(menu(0)),
            (QStringList{"About Vellumrix", "Check for Updates…", "—", "Settings…", "—", "Quit Vellumrix"}));
  EXPECT_EQ(titles(menu(1)), (QStringList{"Open…", "Close Window", "—", "Export ▸", "Reload", "Close File"}));
  EXPECT_EQ(titles(item(bar, "Export")->menu()),
            (QStringList{"Excel Workbook (.xlsx)…", "CSV Text (.csv)…", "SQLite Database (.sqlite)…", "—",
                         "Gantt Chart as PDF…"}));
  EXPECT_EQ(titles(menu(2)), QStringList{"Copy Row"});
  EXPECT_EQ(titles(menu(3)), (QStringList{"Hide Record Details", "Show Deleted Records", "—"}));
  EXPECT_EQ(titles(menu(4)), QStringList{"Vellumrix Help"});

  const std::vector<std::pair<QString, QString>> shortcuts{
      {"Settings…", "Ctrl+,"},
      {"Quit Vellumrix", "Ctrl+Q"},
      {"Open…", "Ctrl+O"},
      {"Close Window", "Ctrl+W"},
      {"Excel Workbook (.xlsx)…", "Ctrl+Shift+E"},
      {"CSV Text (.csv)…", ""},
      {"SQLite Database (.sqlite)…", ""},
      {"Reload", "Ctrl+R"},
      {"Close File", ""},
      {"Copy Row", "Ctrl+Shift+C"},
      {"Hide Record Details", "Ctrl+Alt+I"},
      {"Show Deleted Records", ""},
      {"Vellumrix Help", "Ctrl+?"},
      {"About Vellumrix", ""},
      {"Check for Updates…", ""},
  };
  for (const auto& [title, keys] : shortcuts) {
    // Fatal, so a missing title stops the test before the next line dereferences null. An empty
    // string in the table stands for no shortcut.
    ASSERT_NE(item(bar, title), nullptr) << title.toStdString();
    EXPECT_EQ(item(bar, title)->shortcut(), QKeySequence(keys)) << title.toStdString();
  }
}

// What the items show, as one row per model state.
struct Shown {
  // The steps fill these by position, so their order is part of every expected row. The title has
  // a default, and only rows with the inspector hidden spell it out.
  bool reload, exportFormats, ganttPDF, copyRow, showDeletedEnabled, showDeletedChecked;
  QString recordDetails = "Hide Record Details";
  friend bool operator==(const Shown&, const Shown&) = default;
  // GoogleTest prints a failed comparison with this operator; without it a mismatch would show as
  // raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "reload " << s.reload << " formats " << s.exportFormats << " pdf " << s.ganttPDF << " copy "
               << s.copyRow << " deleted " << s.showDeletedEnabled << s.showDeletedChecked << " "
               << s.recordDetails.toStdString();
  }
};

Shown shown(const QMenuBar* bar) {
  const auto enabled = [&](const char* title) { return item(bar, title)->isEnabled(); };
  // These items must stay enabled in every model state, so they are checked on each call and left
  // out of the result.
  for (const auto* always : {"Open…", "About Vellumrix", "Check for Updates…", "Close Window", "Vellumrix Help",
                             "Settings…", "Quit Vellumrix", "Export"}) {
    EXPECT_TRUE(enabled(always)) << always;
  }
  // The three row formats must agree, so one flag stands for all of them; Close File is held to
  // Reload in the same way.
  const bool formats = enabled("Excel Workbook (.xlsx)…");
  EXPECT_EQ(enabled("CSV Text (.csv)…"), formats);
  EXPECT_EQ(enabled("SQLite Database (.sqlite)…"), formats);
  EXPECT_EQ(enabled("Close File"), enabled("Reload"));
  // The item changes its title with the inspector, so it is looked up under both.
  auto* details =
      item(bar, "Hide Record Details") ? item(bar, "Hide Record Details") : item(bar, "Show Record Details");
  EXPECT_TRUE(details->isEnabled());
  return {enabled("Reload"),
          formats,
          enabled("Gantt Chart as PDF…"),
          enabled("Copy Row"),
          enabled("Show Deleted Records"),
          item(bar, "Show Deleted Records")->isChecked(),
          details->text()};
}

TEST(AppCommands, ItemsFollowTheModelStepByStep) {
  Fixture f;
  const auto* bar = f.window.menuBar();
  const auto tableA = f.write("a.dbf", table(4, 2));
  const auto tableB = f.write("b.dbf", table(3));
  // The explicit length 12 is needed because the literal contains zero bytes, and a plain string
  // constructor would stop at the first. With 20 zeros and the closing \r the file is 33 bytes
  // long.
  const auto failed = f.write(
      "broken.dbf", std::string("\x03\x62\x07\x0e\x03\x00\x00\x00\x21\x00\x01\x00", 12) + std::string(20, '\0') + "\r");
  const auto card = f.write("notes.bin", std::string(64, '\x7f'));
  // The fake panel's answer is set beforehand, so the export steps have a destination.
  f.panels->saveAnswer = f.folder / "out.csv";
  struct Step {
    const char* what;
    std::function<void()> act;
    Shown expected;
  };
  // Filled in by the steps through reference captures and used by later ones, such as going back
  // to a.
  std::shared_ptr<OpenedFile> a, b, plan;
  // Each step starts from the state the previous one left, so rows cannot be reordered or dropped
  // on their own. Exports are started without settling, which shows the formats disabled while the
  // job waits; the next step settles and they return. For the plan, the PDF item stays enabled
  // throughout. The deleted-records mark belongs to each table: it is off for b and on again when
  // a is selected.
  const std::vector<Step> steps{
      {"no file", [] {}, {false, false, false, false, false, false}},
      {"table loading", [&] { a = f.open(tableA, false); }, {true, false, false, false, false, false}},
      {"table loaded", [&] { f.executor->settle(); }, {true, true, false, false, true, false}},
      {"row selected", [&] { a->grid()->setSelection(0); }, {true, true, false, true, true, false}},
      {"row cleared", [&] { a->grid()->setSelection(std::nullopt); }, {true, true, false, false, true, false}},
      {"show deleted in a", [&] { a->tableDocument()->setShowDeleted(true); }, {true, true, false, false, true, true}},
      {"table b", [&] { b = f.open(tableB); }, {true, true, false, false, true, false}},
      {"back to a", [&] { f.model.setSelectionID(a->id()); }, {true, true, false, false, true, true}},
      {"exporting a", [&] { f.model.exportRows(ExportFormat::csv); }, {true, false, false, false, true, true}},
      {"export done", [&] { f.executor->settle(); }, {true, true, false, false, true, true}},
      {"plan", [&] { plan = f.open(f.plan()); }, {true, true, true, false, false, false}},
      {"exporting plan", [&] { f.model.exportRows(ExportFormat::csv); }, {true, false, true, false, false, false}},
      {"plan export done", [&] { f.executor->settle(); }, {true, true, true, false, false, false}},
      {"plan row selected", [&] { plan->grid()->setSelection(1); }, {true, true, true, true, false, false}},
      {"failed file", [&] { f.open(failed); }, {true, false, false, false, false, false}},
      {"information card", [&] { f.open(card); }, {true, false, false, false, false, false}},
      {"inspector hidden",
       [&] { f.model.setShowInspector(false); },
       {true, false, false, false, false, false, "Show Record Details"}},
      {"every file closed",
       [&] {
         while (!f.model.files().empty()) f.model.close(f.model.files().back());
       },
       {false, false, false, false, false, false, "Show Record Details"}},
  };
  for (const auto& step : steps) {
    step.act();
    // Read straight after the step with no event loop turn between, so the menus must follow the
    // model's changes at once.
    EXPECT_EQ(shown(bar), step.expected) << step.what;
    // The state the commands hold is compared with one computed afresh, so a change they were not
    // told about shows up here.
    EXPECT_EQ(f.commands.state(), menuState(f.model)) << step.what;
  }
  ASSERT_TRUE(f.model.files().empty());
  ASSERT_TRUE(f.model.selectedFile() == nullptr);
}

TEST(AppCommands, ShowDeletedTogglesOnlyTheSelectedTable) {
  Fixture f;
  // Records 1 and 3 of each table are deleted. The second open leaves b selected, so the item must
  // act on b alone.
  auto a = f.open(f.write("a.dbf", table(4, 2)));
  auto b = f.open(f.write("b.dbf", table(4, 2)));
  item(f.window.menuBar(), "Show Deleted Records")->trigger();
  // The command's model work waits on the manual executor; the rows are counted only after it has
  // run.
  f.executor->settle();
  EXPECT_TRUE(b->tableDocument()->showDeleted());
  EXPECT_FALSE(a->tableDocument()->showDeleted());
  // All four records, the two deleted ones included.
  EXPECT_EQ(b->grid()->rows().size(), 4u);
  EXPECT_TRUE(item(f.window.menuBar(), "Show Deleted Records")->isChecked());
}

TEST(AppCommands, KeysCopyTheRowAndFlipTheInspector) {
  Fixture f;
  auto file = f.open(f.write("people.dbf", table(3)));
  // Rows count from 0, so this is the record NAME1. The copied text has a line of column names
  // first, with tabs between the fields.
  file->grid()->setSelection(1);
  f.press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(f.pasteboard->text, "NAME\tCITY\nNAME1\tCITY1");

  f.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(f.model.showInspector());
  EXPECT_NE(item(f.window.menuBar(), "Show Record Details"), nullptr);
  // The same keys switch it back on, and the title follows each time.
  f.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(f.model.showInspector());
  EXPECT_NE(item(f.window.menuBar(), "Hide Record Details"), nullptr);
}

TEST(AppCommands, KeysOfDisabledItemsDoNothing) {
  Fixture f;
  // No file is open, so the items behind these keys are disabled. An answer is ready all the same:
  // if a panel did come up, it would be listed in requests.
  f.panels->saveAnswer = f.folder / "out.xlsx";
  f.press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
  f.press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  f.press(Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(f.panels->requests.empty());
  EXPECT_EQ(f.pasteboard->writes, 0);
  // Each action checks its guard even when triggered against a stale state.
  f.commands.action(Item::exportXLSX)->setEnabled(true);
  f.commands.action(Item::exportXLSX)->trigger();
  EXPECT_TRUE(f.panels->requests.empty());
}

TEST(AppCommands, OpenWithTheMainWindowClosedOpensItThenThePanel) {
  Fixture f;
  QMainWindow help;
  // The same commands serve a second window, here the only one left once the main window has
  // closed.
  f.commands.installMenuBar(&help);
  f.window.close();
  help.show();
  help.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
  // The panel writes to the same list as the shell calls, so a single comparison proves the order
  // between them.
  f.panels->whileOpen = [&] { f.calls.push_back("panel"); };
  f.press(Qt::Key_O, Qt::ControlModifier, &help);
  // The window must be opened and activated before the panel appears, or the panel would come up
  // with no main window behind it.
  EXPECT_EQ(f.calls, (std::vector<std::string>{"open main", "activate", "panel"}));
  ASSERT_EQ(f.panels->requests.size(), 1u);
  EXPECT_EQ(f.panels->requests[0].kind, FakeFilePanels::Kind::openFilesAndFolders);
}

TEST(AppCommands, ApplicationAndHelpItemsCallTheShell) {
  Fixture f;
  const auto* bar = f.window.menuBar();
  // This item has no shortcut, so it is triggered directly; the three after it go through their
  // keys.
  item(bar, "Check for Updates…")->trigger();
  f.press(Qt::Key_Comma, Qt::ControlModifier);
  // X11 turns Ctrl+Shift+/ into Ctrl+? (checked under Xvfb); the offscreen platform maps no keys.
  f.press(Qt::Key_Question, Qt::ControlModifier);
  f.press(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"check", "settings", "open help", "quit"}));
}

TEST(AppCommands, ProgramMenusStayEnglishAndSpanishComesFromInjectedInputs) {
  struct Case {
    sillwork::MainBundle bundle;
    QString closeWindow, help;
  };
  // Both cases ask for Spanish. The program's bundle lists only "en", so its menus stay English,
  // while the host bundle lets the Spanish texts through.
  for (const auto& c : {Case{programBundle(), "Close Window", "Vellumrix Help"},
                        Case{sillwork::MainBundle::host(), "Cerrar ventana", "Ayuda de Vellumrix"}}) {
    // The languages LANGUAGE=es_MX:es gives.
    const auto language = sillwork::chooseLanguage(sillwork::languageInputs(c.bundle, {"es-MX", "es"}),
                                                   sillwork::MenuBaseline::supportedLanguages());
    // The texts are passed in rather than taken from the process, so the result does not depend on
    // the machine's language.
    Fixture f({sillwork::MenuBaseline::resourceBundle(), language});
    const auto* bar = f.window.menuBar();
    EXPECT_NE(item(bar, c.closeWindow), nullptr) << language;
    EXPECT_NE(item(bar, c.help), nullptr) << language;
    EXPECT_NE(item(bar, "Open…"), nullptr) << language;  // the program's own texts are English
  }
}

TEST(ProgramBundle, SupportAddressComesFromTheMailLink) {
  // The mailto: prefix and everything from the question mark on are dropped; a bare address comes
  // back unchanged.
  for (const auto& [link, address] : std::vector<std::pair<std::string, std::string>>{
           {"mailto:support@vellumrix.example.com", "support@vellumrix.example.com"},
           {"mailto:help@x.org?subject=Vellumrix", "help@x.org"},
           {"help@x.org", "help@x.org"}}) {
    EXPECT_EQ(supportMailAddress(link), address) << link;
  }
  const auto bundle = programBundle();
  EXPECT_EQ(bundle.name, "Vellumrix");
  EXPECT_EQ(bundle.shortVersion, build::version);
  EXPECT_EQ(bundle.localizations, std::vector<std::string>{"en"});
}

TEST(AboutPanel, OnePanelWithNameVersionAndCredits) {
  // The panel is expected to show the program's own name and version, so its bundle is made the
  // main one before the panel opens.
  sillwork::MainBundle::setMain(programBundle());
  Fixture f;
  item(f.window.menuBar(), "About Vellumrix")->trigger();
  auto* panel = f.commands.aboutPanel();
  ASSERT_NE(panel, nullptr);
  // Keyboard focus belongs to the active window, so the focus checks below need this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
  QStringList texts;
  for (const auto* label : panel->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts << label->text();
    // Labels guess their format by default. Plain text makes any markup in a string appear
    // literally.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  }
  EXPECT_EQ(texts, (QStringList{"Vellumrix", QStringLiteral("Version ") + build::version,
                                "Open and export old dBase, FoxPro and Project XML files\nYour files stay on this "
                                "computer and are never changed. Questions: support@vellumrix.example.com"}));
  const auto* credits = panel->findChild<QLabel*>("credits");
  // The credits are set apart by a smaller font and the palette's placeholder colour, both
  // compared with the live application values rather than fixed ones.
  EXPECT_LT(credits->font().pointSizeF(), QApplication::font().pointSizeF());
  EXPECT_EQ(credits->palette().color(QPalette::WindowText), credits->palette().color(QPalette::PlaceholderText));
  // A reader hears the panel by its title, and the focus is on its credits.
  QAccessibleInterface& heard = *QAccessible::queryAccessibleInterface(panel);
  EXPECT_EQ(heard.role(), QAccessible::Dialog);
  EXPECT_EQ(heard.text(QAccessible::Name), "About Vellumrix");
  EXPECT_EQ(QApplication::focusWidget(), credits);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->state().focused);

  // Shown again: the same panel comes forward. Its shortcuts work without a menu bar.
  f.window.activateWindow();
  // The main window is brought forward first; otherwise the panel would still be active and
  // showing it again would prove nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
  f.commands.showAboutPanel();
  EXPECT_EQ(f.commands.aboutPanel(), panel);
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
  f.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier, panel);
  EXPECT_FALSE(f.model.showInspector());
  f.press(Qt::Key_W, Qt::ControlModifier, panel);
  // One turn of the event loop lets a deferred deletion finish before the pointer is read.
  QTest::qWait(0);
  EXPECT_EQ(f.commands.aboutPanel(), nullptr);  // Close Window closed and released it
}

}  // namespace
}  // namespace vx::shell
