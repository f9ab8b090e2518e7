#pragma once
// The application's menu commands: one set of actions, shown in the menu bar of the main and help
// windows and carried (shortcuts only) by the settings window and the About panel. Titles and
// enabled states follow one menu state, recomputed from the model on each change it notifies: a
// disabled action's shortcut does not fire, so a stale state would lose a keystroke.

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <string_view>

#include "Sillwork/MenuBaseline.h"
#include "Vellumrix/Model/AppModel.h"

class QAction;
class QMainWindow;
class QWidget;

namespace vx::shell {

class AboutPanel;

// What the menus show for the model as it is now.
struct MenuState {
  bool fileSelected = false;  // Reload, Close File
  bool exportFormats = false;
  bool ganttPDF = false;
  bool copyRow = false;
  bool showDeletedEnabled = false;
  bool showDeletedChecked = false;
  bool inspectorShown = true;  // the item reads "Hide Record Details"

  friend bool operator==(const MenuState&, const MenuState&) = default;
};

MenuState menuState(const AppModel& model);

class AppCommands : public QObject {
 public:
  // What the shell does for the commands.
  struct Hooks {
    std::function<void(std::string_view id)> openWindow;  // open the window "main" or "help", or raise it
    std::function<void()> activate;                       // bring the program forward
    std::function<void()> checkForUpdates;
    std::function<void()> openSettings;
    std::function<void()> quit;
  };

  enum class Item {
    about,
    checkForUpdates,
    settings,
    quit,
    open,
    exportXLSX,
    exportCSV,
    exportSQLite,
    ganttPDF,
    reload,
    closeFile,
    copyRow,
    recordDetails,
    showDeleted,
  };

  AppCommands(AppModel& model, Hooks hooks, const sillwork::MenuTexts& texts = sillwork::MenuTexts::process(),
              QObject* parent = nullptr);
  ~AppCommands() override;

  // The full menu bar: Vellumrix, File, Edit, View, Help.
  void installMenuBar(QMainWindow* window) const;
  // Every command's shortcut in a window without a menu bar.
  void installShortcuts(QWidget* window) const;
  // The program's own commands (About, Check for Updates, Settings, Quit, Help) in a sheet: they
  // answer while it holds its window, the window's own commands do not.
  void installApplicationShortcuts(QWidget* sheet) const;

  QAction* action(Item item) const { return actions_.at(item); }
  const sillwork::MenuBaselineCommands& baseline() const { return baseline_; }
  const MenuState& state() const { return state_; }

  // One non-modal panel, raised when shown again.
  void showAboutPanel();
  AboutPanel* aboutPanel() const;

 private:
  void makeActions();
  QAction* add(Item item, const QString& title, const QKeySequence& shortcut, std::function<void()> run);
  void exportRows(ExportFormat format);
  void observeSelection();
  void refresh();

  AppModel& model_;
  Hooks hooks_;
  std::map<Item, QAction*> actions_;
  sillwork::MenuBaselineCommands baseline_;
  MenuState state_;
  QPointer<AboutPanel> about_;
  Subscription modelSubscription_;
  Subscription fileSubscription_;
  Subscription documentSubscription_;
  Subscription gridSubscription_;
};

}  // namespace vx::shell
