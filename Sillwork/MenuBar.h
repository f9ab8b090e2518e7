#pragma once
// The standard menus of a window's menu bar, found by name so that the application and the
// baseline module fill the same ones: the application menu, File, Edit, View, Help, in this order.

#include <QString>

class QAction;
class QMenu;
class QMenuBar;

namespace sillwork {

enum class StandardMenu { application, file, edit, view, help };

// The bar's standard menu, made in its place in the standard order when the bar has none yet.
// The application menu is titled with the main bundle's name.
QMenu* standardMenu(QMenuBar* bar, StandardMenu which);
QMenu* findStandardMenu(const QMenuBar* bar, StandardMenu which);

// The File menu's save group starts with a separator; items placed before the save group go
// above it.
QAction* beginSaveGroup(QMenu* file);
QAction* saveGroupStart(const QMenu* file);

// An item title as the user reads it: '&' shows as itself rather than marking a mnemonic.
QString plainActionText(QString title);

}  // namespace sillwork
