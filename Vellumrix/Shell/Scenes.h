#pragma once
// The program's windows by scene id: "main" (the main window, deleted when closed), "help"
// and "settings". One window per id, made on demand; opening an open one brings it forward.

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string_view>

#include "Vellumrix/Model/AppModel.h"

namespace vx::shell {

class Scenes : public QObject {
  Q_OBJECT

 public:
  // Gives a new window what every window carries (its menu bar or shortcuts).
  using Dressing = std::function<void(QMainWindow* window, std::string_view id)>;

  Scenes(AppModel& model, Dressing dress, QObject* parent = nullptr);

  // The scene's window, opened or brought forward; none for an unknown id.
  QMainWindow* open(std::string_view id);
  // The scene's window while it is open.
  QMainWindow* window(std::string_view id) const;
  bool hasVisibleWindow() const;
  // Brings the program forward: the main window, else its frontmost window.
  void activate();
  // The program is quitting: every window closes, and from now on none opens or comes forward.
  void retire();

 signals:
  void windowMade(QMainWindow* window, QString id);

 private:
  QMainWindow* make(std::string_view id);

  AppModel& model_;
  Dressing dress_;
  QPointer<QMainWindow> main_;
  QPointer<QMainWindow> help_;
  QPointer<QMainWindow> settings_;
  bool retired_ = false;
};

}  // namespace vx::shell
