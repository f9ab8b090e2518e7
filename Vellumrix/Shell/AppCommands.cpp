/*
 * Owns the program's actions and keeps their titles, enabled states and checkmarks in step with
 * the model. The constructor makes the actions before it subscribes and refreshes, because a
 * refresh looks them up in the map. A change in the model, or in the selected file, its table or
 * its grid, leads to a refresh, which recomputes one state and writes it to the actions. The
 * export and copy handlers compute that state again before they act. Windows and sheets share
 * these same actions, in menus or as bare shortcuts.
 */
#include "Vellumrix/Shell/AppCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <array>

#include "Sillwork/MenuBar.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Shell/AboutPanel.h"

namespace vx::shell {
namespace {

using Item = AppCommands::Item;
using sillwork::StandardMenu;

// Paired by index with allExportFormats in makeActions, so both must keep the same order, and this
// array must be at least as long.
constexpr std::array exportItems{Item::exportXLSX, Item::exportCSV, Item::exportSQLite};

QString menuText(std::string_view key) { return QString::fromStdString(localized(key)); }

QString recordDetailsTitle(bool inspectorShown) {
  return menuText(inspectorShown ? "Hide Record Details" : "Show Record Details");
}

void call(const std::function<void()>& hook) {
  // Calling an empty std::function would throw, so an unset hook is skipped.
  if (hook) hook();
}

}  // namespace

// Works from the selected file down. With none selected, all but the inspector flag keep their
// defaults, so the file commands are off. Export needs a grid and no export under way, while the
// Gantt chart needs just a plan document. Copying a row needs a selection in the grid.
MenuState menuState(const AppModel& model) {
  MenuState state;
  state.inspectorShown = model.showInspector();
  const auto file = model.selectedFile();
  if (!file) return state;
  const auto grid = file->grid();
  const auto table = file->tableDocument();
  state.fileSelected = true;
  state.exportFormats = grid && !model.exporting();
  state.ganttPDF = file->planDocument() != nullptr;
  state.copyRow = grid && grid->selection().has_value();
  state.showDeletedEnabled = table != nullptr;
  state.showDeletedChecked = table && table->showDeleted();
  return state;
}

AppCommands::AppCommands(AppModel& model, Hooks hooks, const sillwork::MenuTexts& texts, QObject* parent)
    : QObject(parent), model_(model), hooks_(std::move(hooks)) {
  makeActions();
  const sillwork::MenuHelp help(QStringLiteral("Vellumrix"), QKeySequence(QStringLiteral("Ctrl+?")), [this] {
    if (hooks_.openWindow) hooks_.openWindow("help");
  });
  baseline_ = sillwork::MenuBaseline(sillwork::CloseWindowAction::standard, help).makeCommands(this, texts);
  // A changed selection or file list may mean other objects to follow, so the subscriptions are
  // renewed before the refresh. Other properties need the refresh alone.
  modelSubscription_ = model_.observeChanges([this](AppModel::Property property) {
    if (property == AppModel::Property::selectionID || property == AppModel::Property::files) observeSelection();
    refresh();
  });
  observeSelection();
  refresh();
}

// The panel is made without a parent, so it is deleted here if still there. Once a closed panel is
// gone, the QPointer is null and the delete does nothing.
AppCommands::~AppCommands() { delete about_; }

// Registers the action in the map, through which menus, shortcuts and refresh find it. With an
// empty `run` nothing is connected, and the caller connects the signal itself.
QAction* AppCommands::add(Item item, const QString& title, const QKeySequence& shortcut, std::function<void()> run) {
  auto* action = new QAction(sillwork::plainActionText(title), this);
  action->setShortcut(shortcut);
  if (run) connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
  actions_[item] = action;
  return action;
}

void AppCommands::makeActions() {
  add(Item::about, menuText("About Vellumrix"), {}, [this] { showAboutPanel(); });
  add(Item::checkForUpdates, menuText("Check for Updates…"), {}, [this] { call(hooks_.checkForUpdates); });
  add(Item::settings, menuText("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
      [this] { call(hooks_.openSettings); });
  add(Item::quit, menuText("Quit Vellumrix"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] {
    if (hooks_.quit) return hooks_.quit();
    QCoreApplication::quit();
  });
  add(Item::open, menuText("Open…"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
    // The main window comes forward first, because the file panel runs modally over the active
    // window.
    if (hooks_.openWindow) hooks_.openWindow("main");
    call(hooks_.activate);
    model_.showOpenPanel();
  });
  for (std::size_t i = 0; i < allExportFormats.size(); ++i) {
    const auto format = allExportFormats[i];
    const QKeySequence shortcut =
        format == ExportFormat::xlsx ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E) : QKeySequence();
    add(exportItems[i], QString::fromStdString(menuTitle(format)), shortcut, [this, format] { exportRows(format); });
  }
  add(Item::ganttPDF, menuText("Gantt Chart as PDF…"), {}, [this] {
    if (menuState(model_).ganttPDF) model_.exportGanttPDF();
  });
  add(Item::reload, menuText("Reload"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
    if (auto file = model_.selectedFile()) model_.reload(file);
  });
  add(Item::closeFile, menuText("Close File"), {}, [this] {
    if (auto file = model_.selectedFile()) model_.close(file);
  });
  add(Item::copyRow, menuText("Copy Row"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] {
    if (menuState(model_).copyRow) model_.copyRow();
  });
  add(Item::recordDetails, menuText("Hide Record Details"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I),
      [this] { model_.setShowInspector(!model_.showInspector()); });
  // Added without a handler, because its own needs the checked value that the signal carries.
  auto* showDeleted = add(Item::showDeleted, menuText("Show Deleted Records"), {}, {});
  showDeleted->setCheckable(true);
  connect(showDeleted, &QAction::triggered, this, [this](bool checked) {
    auto file = model_.selectedFile();
    if (auto table = file ? file->tableDocument() : nullptr) table->setShowDeleted(checked);
    refresh();  // a refused toggle puts the checkmark back
  });
}

void AppCommands::exportRows(ExportFormat format) {
  if (menuState(model_).exportFormats) model_.exportRows(format);
}

void AppCommands::installMenuBar(QMainWindow* window) const {
  auto* bar = window->menuBar();
  auto* application = sillwork::standardMenu(bar, StandardMenu::application);
  application->setTitle(QStringLiteral("Vellumrix"));
  application->addAction(action(Item::about));
  application->addAction(action(Item::checkForUpdates));
  application->addSeparator();
  application->addAction(action(Item::settings));
  application->addSeparator();
  application->addAction(action(Item::quit));

  auto* file = sillwork::standardMenu(bar, StandardMenu::file);
  file->addAction(action(Item::open));
  sillwork::beginSaveGroup(file);
  auto* exportMenu = file->addMenu(sillwork::plainActionText(menuText("Export")));
  for (auto item : exportItems) exportMenu->addAction(action(item));
  exportMenu->addSeparator();
  exportMenu->addAction(action(Item::ganttPDF));
  file->addAction(action(Item::reload));
  file->addAction(action(Item::closeFile));

  sillwork::standardMenu(bar, StandardMenu::edit)->addAction(action(Item::copyRow));

  auto* view = sillwork::standardMenu(bar, StandardMenu::view);
  view->addAction(action(Item::recordDetails));
  view->addAction(action(Item::showDeleted));
  view->addSeparator();

  baseline_.placeIn(bar);
}

void AppCommands::installShortcuts(QWidget* window) const {
  // A shortcut works in a window only when a widget there holds the action, and here no menu does
  // so.
  for (const auto& [item, action] : actions_) window->addAction(action);
  window->addAction(baseline_.closeWindow);
  if (baseline_.help) window->addAction(baseline_.help);
}

void AppCommands::installApplicationShortcuts(QWidget* sheet) const {
  for (Item item : {Item::about, Item::checkForUpdates, Item::settings, Item::quit}) sheet->addAction(action(item));
  if (baseline_.help) sheet->addAction(baseline_.help);
}

AboutPanel* AppCommands::aboutPanel() const { return about_; }

void AppCommands::showAboutPanel() {
  // A closed panel deletes itself and the QPointer turns null, so the next call makes a new one.
  if (!about_) {
    about_ = new AboutPanel;
    about_->setAttribute(Qt::WA_DeleteOnClose);
    installShortcuts(about_);
  }
  // Raising and activating the panel is what activating the program means here: the shell's
  // activation would bring the main window over it.
  about_->show();
  about_->raise();
  about_->activateWindow();
}

// The selected file's state, its table's switch and its grid's selection each notify on their own
// object: follow the objects of the file selected now.
void AppCommands::observeSelection() {
  // The old subscriptions go first: with no file selected, or one without a table or grid, nothing
  // of the previous file may still be followed.
  fileSubscription_.reset();
  documentSubscription_.reset();
  gridSubscription_.reset();
  const auto file = model_.selectedFile();
  if (!file) return;
  // The file may have gained or lost its table or grid when its state changes, so both are looked
  // up again.
  fileSubscription_ = file->observe(OpenedFile::Property::state, [this] {
    observeSelection();
    refresh();
  });
  if (const auto table = file->tableDocument()) {
    documentSubscription_ = table->observe(TableDocument::Property::showDeleted, [this] { refresh(); });
  }
  if (const auto grid = file->grid()) {
    gridSubscription_ = grid->observe(GridState::Property::selection, [this] { refresh(); });
  }
}

void AppCommands::refresh() {
  state_ = menuState(model_);
  for (auto item : exportItems) action(item)->setEnabled(state_.exportFormats);
  action(Item::ganttPDF)->setEnabled(state_.ganttPDF);
  action(Item::reload)->setEnabled(state_.fileSelected);
  action(Item::closeFile)->setEnabled(state_.fileSelected);
  action(Item::copyRow)->setEnabled(state_.copyRow);
  action(Item::recordDetails)->setText(recordDetailsTitle(state_.inspectorShown));
  action(Item::showDeleted)->setEnabled(state_.showDeletedEnabled);
  // setChecked emits toggled but not triggered, so writing the checkmark here doesn't run the
  // handler that changes the table.
  action(Item::showDeleted)->setChecked(state_.showDeletedChecked);
}

}  // namespace vx::shell
