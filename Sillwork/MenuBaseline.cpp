/*
 * Builds the "Close Window" and help actions and places them in the standard menus. `MenuBaseline`
 * holds the settings, `makeCommands` turns them into actions with texts in the chosen language,
 * and `placeIn` puts those actions into a bar. Language and resource bundle are settled on first
 * use and kept for the life of the process. The `menuBaseline` functions run the whole chain for
 * one window.
 */
#include "Sillwork/MenuBaseline.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "Sillwork/LanguageRule.h"
#include "Sillwork/MenuBar.h"

namespace sillwork {

const CloseWindowAction CloseWindowAction::standard{[] {
  if (auto* window = QApplication::activeWindow()) window->close();
}};

MenuHelp::MenuHelp(QString appName, QKeySequence shortcut, std::function<void()> action)
    : appName(std::move(appName)), shortcut(std::move(shortcut)), action(std::move(action)) {}

MenuHelp::MenuHelp(QString appName, const QUrl& url)
    : appName(std::move(appName)), action([url] { QDesktopServices::openUrl(url); }) {}

MenuTexts MenuTexts::process() { return {MenuBaseline::resourceBundle(), MenuBaseline::menuLanguage()}; }

QString MenuTexts::closeWindow() const {
  return MenuBaseline::languageBundle(language, resources).localizedString(QStringLiteral("Close Window"));
}

// The whole phrase is looked up before the name goes in, so a translation can put the name where
// its grammar needs it. With the English text, "Notes" gives "Notes Help".
QString MenuTexts::helpTitle(const QString& appName) const {
  const auto format = MenuBaseline::languageBundle(language, resources).localizedString(QStringLiteral("%@ Help"));
  return formatText(format, {appName});
}

namespace {

// The title is escaped here, after formatting, so callers pass plain text and an '&' in an
// application's name still shows. `run` is called without a check and must hold a callable.
QAction* makeAction(QObject* owner, const QString& title, const QKeySequence& shortcut, std::function<void()> run) {
  auto* action = new QAction(plainActionText(title), owner);
  action->setShortcut(shortcut);
  QObject::connect(action, &QAction::triggered, action, [run = std::move(run)] { run(); });
  return action;
}

}  // namespace

void MenuBaselineCommands::placeIn(QMenuBar* bar) const {
  auto* file = standardMenu(bar, StandardMenu::file);
  // Without a save group the position is null and the item goes last. A save group begun later
  // therefore follows it.
  file->insertAction(saveGroupStart(file), closeWindow);
  if (!help) return;
  auto* menu = standardMenu(bar, StandardMenu::help);
  // `value(0)` is null for an empty menu, which makes both inserts append. The old first item is
  // taken before anything is inserted, so the order becomes help item, `helpItems`, then what was
  // there already.
  auto* first = menu->actions().value(0);
  menu->insertAction(first, help);
  menu->insertActions(first, helpItems);
}

MenuBaseline::MenuBaseline(CloseWindowAction close, std::optional<MenuHelp> help)
    : close(std::move(close)), help(std::move(help)) {}

// In the last initialiser the inner `helpItems` is the parameter, which hides the member: the
// builder is called and its list stored.
MenuBaseline::MenuBaseline(CloseWindowAction close, std::optional<MenuHelp> help, const HelpItemsBuilder& helpItems)
    : close(std::move(close)), help(std::move(help)), helpItems(helpItems()) {}

MenuBaselineCommands MenuBaseline::makeCommands(QObject* owner, const MenuTexts& texts) const {
  MenuBaselineCommands commands;
  commands.closeWindow = makeAction(owner, texts.closeWindow(), QKeySequence(Qt::CTRL | Qt::Key_W), close.run);
  // Help items come along only with a `MenuHelp`; without one they are left out of the commands.
  // They keep the owner their builder gave them, while the actions made here belong to `owner`.
  if (help) {
    commands.help = makeAction(owner, texts.helpTitle(help->appName), help->shortcut, help->action);
    commands.helpItems = helpItems;
  }
  return commands;
}

const std::vector<std::string>& MenuBaseline::supportedLanguages() {
  static const std::vector<std::string> languages{"en", "es"};
  return languages;
}

const std::string& MenuBaseline::menuLanguage() {
  // Fixed at the first call, so `MainBundle::setMain` has to run before any menu text is
  // requested.
  static const std::string language = chooseLanguage(processLanguageInputs(), supportedLanguages());
  return language;
}

const ResourceBundle& MenuBaseline::resourceBundle() {
  static const ResourceBundle bundle(QStringLiteral(":/Ottermast_Sillwork.bundle"));
  return bundle;
}

ResourceBundle MenuBaseline::languageBundle(const std::string& language, const ResourceBundle& resources) {
  return resources.languageBundle(language);
}

QString MenuBaseline::helpTitle(const QString& appName) { return MenuTexts::process().helpTitle(appName); }

QMainWindow* menuBaseline(QMainWindow* window, CloseWindowAction close, std::optional<MenuHelp> help) {
  // `QMainWindow::menuBar()` creates a bar if the window has none. Each call makes new actions; to
  // share them between windows, call `makeCommands` once and `placeIn` for each bar.
  MenuBaseline(std::move(close), std::move(help)).makeCommands(window).placeIn(window->menuBar());
  return window;
}

QMainWindow* menuBaseline(QMainWindow* window, CloseWindowAction close, MenuHelp help,
                          const MenuBaseline::HelpItemsBuilder& helpItems) {
  MenuBaseline(std::move(close), std::move(help), helpItems).makeCommands(window).placeIn(window->menuBar());
  return window;
}

}  // namespace sillwork
