/*
 * Keeps four process-wide callbacks in function-local statics, each built on first use and changed
 * by assigning to it. The optional open action starts empty, so callers test it first; the other
 * three start with something callable, so activateApplication invokes its callback unchecked.
 */
#include "Vellumrix/Views/WindowOpening.h"

#include <QApplication>
#include <QWidget>

namespace vx::views {
namespace {

std::function<void()>& activation() {
  static std::function<void()> activate = [] {
    if (QWidget* window = QApplication::activeWindow()) {
      window->raise();
      window->activateWindow();
    }
  };
  return activate;
}

}  // namespace

std::optional<OpenWindowAction>& appOpenWindow() {
  static std::optional<OpenWindowAction> action;
  return action;
}

OpenWindowAction& environmentOpenWindow() {
  static OpenWindowAction action = [](std::string_view) {};
  return action;
}

std::function<void(QWidget* sheet)>& sheetDressing() {
  static std::function<void(QWidget*)> dress = [](QWidget*) {};
  return dress;
}

void activateApplication() { activation()(); }

void setActivation(std::function<void()> activate) { activation() = std::move(activate); }

}  // namespace vx::views
