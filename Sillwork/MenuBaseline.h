#pragma once
// The baseline of every menu bar of the maker's applications: "Close Window" (Ctrl+W) in the File
// menu and a Help menu reduced to one item named after the application, with the module's own
// English or Spanish texts.

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Sillwork/ResourceBundle.h"

class QAction;
class QMainWindow;
class QMenuBar;
class QObject;

namespace sillwork {

struct CloseWindowAction {
  std::function<void()> run;

  // Closes the active window as its close button would (the window may refuse); nothing without one.
  static const CloseWindowAction standard;
  // Closes the active window through the close guard's hook.
  static const CloseWindowAction guarded;
};

struct MenuHelp {
  QString appName;
  QKeySequence shortcut;  // empty: the item has none
  std::function<void()> action;

  MenuHelp(QString appName, QKeySequence shortcut, std::function<void()> action);
  // Opens the address with the user's default application for it; no shortcut.
  MenuHelp(QString appName, const QUrl& url);
};

// The module's texts in one language.
struct MenuTexts {
  ResourceBundle resources;
  std::string language;

  // The process's: the module's bundle in the language of `MenuBaseline::menuLanguage()`.
  static MenuTexts process();

  QString closeWindow() const;
  QString helpTitle(const QString& appName) const;
};

// The baseline's items as actions, made once and shared by the menu bar of every window that
// places them (one action's shortcut then works in each of those windows).
struct MenuBaselineCommands {
  QAction* closeWindow = nullptr;
  QAction* help = nullptr;  // none without a MenuHelp
  QList<QAction*> helpItems;

  // "Close Window" just before the File menu's save group (or last); the help items at the top of
  // the Help menu. Without a MenuHelp the bar gets no Help menu from here.
  void placeIn(QMenuBar* bar) const;
};

class MenuBaseline {
 public:
  using HelpItemsBuilder = std::function<QList<QAction*>()>;

  MenuBaseline(CloseWindowAction close, std::optional<MenuHelp> help);
  // The builder runs once, now; its actions are placed after the help item.
  MenuBaseline(CloseWindowAction close, std::optional<MenuHelp> help, const HelpItemsBuilder& helpItems);

  CloseWindowAction close;
  std::optional<MenuHelp> help;
  QList<QAction*> helpItems;

  MenuBaselineCommands makeCommands(QObject* owner, const MenuTexts& texts = MenuTexts::process()) const;

  static const std::vector<std::string>& supportedLanguages();
  // "en" or "es", chosen once per process from `processLanguageInputs()`.
  static const std::string& menuLanguage();
  // The compiled-in Ottermast_Sillwork.bundle, found once per process.
  static const ResourceBundle& resourceBundle();
  // The language's folder in `resources`, or `resources` itself; looked up at each call.
  static ResourceBundle languageBundle(const std::string& language, const ResourceBundle& resources = resourceBundle());
  static QString helpTitle(const QString& appName);
};

// Install a baseline in a window's menu bar, its actions owned by the window; return the window.
QMainWindow* menuBaseline(QMainWindow* window, CloseWindowAction close, std::optional<MenuHelp> help);
QMainWindow* menuBaseline(QMainWindow* window, CloseWindowAction close, MenuHelp help,
                          const MenuBaseline::HelpItemsBuilder& helpItems);

}  // namespace sillwork
