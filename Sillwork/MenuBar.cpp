/*
 * Finds, creates and orders the standard menus of a menu bar. Menus and the save group's separator
 * are recognised by object name, not by title or position, so separate callers reach the same
 * objects without sharing pointers. A new menu is placed by looking for the nearest later standard
 * menu already in the bar.
 */
#include "Sillwork/MenuBar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <array>

#include "Sillwork/MainBundle.h"

namespace sillwork {
namespace {

constexpr char saveGroupName[] = "sillwork.saveGroup";

QString menuName(StandardMenu which) {
  // Indexed by the enumerator's value, so the order must match `StandardMenu`.
  static constexpr std::array names{"sillwork.application", "sillwork.file", "sillwork.edit", "sillwork.view",
                                    "sillwork.help"};
  return QString::fromLatin1(names[static_cast<size_t>(which)]);
}

QString applicationName() { return QString::fromStdString(MainBundle::main().shownName()); }

QString menuTitle(StandardMenu which) {
  switch (which) {
    // The application's name is free text, so its '&' is escaped; the fixed titles below use '&'
    // on purpose to mark their mnemonic.
    case StandardMenu::application: return plainActionText(applicationName());
    case StandardMenu::file: return QStringLiteral("&File");
    case StandardMenu::edit: return QStringLiteral("&Edit");
    case StandardMenu::view: return QStringLiteral("&View");
    case StandardMenu::help: return QStringLiteral("&Help");
  }
  return {};
}

// The menu action of the first standard menu that comes after `which`, to insert before.
QAction* followingMenuAction(const QMenuBar* bar, StandardMenu which) {
  // With File and Help in the bar, a request for View (3) starts at 4, finds Help and returns its
  // action, so View lands between them. The enum's order is therefore the menu order, and `help`
  // must stay last for the loop to reach every menu.
  for (int later = static_cast<int>(which) + 1; later <= static_cast<int>(StandardMenu::help); ++later) {
    if (auto* menu = findStandardMenu(bar, static_cast<StandardMenu>(later))) return menu->menuAction();
  }
  return nullptr;
}

}  // namespace

QMenu* findStandardMenu(const QMenuBar* bar, StandardMenu which) {
  const auto name = menuName(which);
  for (auto* action : bar->actions()) {
    if (auto* menu = action->menu(); menu && menu->objectName() == name) return menu;
  }
  return nullptr;
}

QMenu* standardMenu(QMenuBar* bar, StandardMenu which) {
  if (auto* menu = findStandardMenu(bar, which)) return menu;
  auto* menu = new QMenu(menuTitle(which), bar);
  menu->setObjectName(menuName(which));
  // When no later menu exists the position is null, and Qt then appends the menu at the end.
  bar->insertMenu(followingMenuAction(bar, which), menu);
  return menu;
}

QAction* beginSaveGroup(QMenu* file) {
  auto* separator = file->addSeparator();
  // `saveGroupStart` finds the separator by this name and returns the first match.
  separator->setObjectName(saveGroupName);
  return separator;
}

QAction* saveGroupStart(const QMenu* file) {
  for (auto* action : file->actions()) {
    if (action->objectName() == QLatin1String(saveGroupName)) return action;
  }
  return nullptr;
}

// "Save & Quit" becomes "Save && Quit". Apply it once only: a second pass would double the signs
// again.
QString plainActionText(QString title) { return title.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace sillwork
