#pragma once
// Opening windows from outside a view. The shell installs the environment's action (open the
// window scene with this id, or bring it forward) and the activation; the main window stores
// the action as the process-wide one each time it comes on screen, and the delegate, the
// welcome sheet and the settings window call that one when it is there.

#include <functional>

class QWidget;
#include <optional>
#include <string_view>

namespace vx::views {

using OpenWindowAction = std::function<void(std::string_view id)>;

// AppDelegate.openWindow: empty until the main window (or the menu) first stores one.
std::optional<OpenWindowAction>& appOpenWindow();

// The scenes' own action, what a view finds in its environment.
OpenWindowAction& environmentOpenWindow();

// What the shell gives a sheet the views present: the program's own commands (Quit, Help…),
// which still answer while the sheet holds its window.
std::function<void(QWidget* sheet)>& sheetDressing();

// Brings the program forward as it was, its windows in their order.
void activateApplication();
void setActivation(std::function<void()> activate);

}  // namespace vx::views
