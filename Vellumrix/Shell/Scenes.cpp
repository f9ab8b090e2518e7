#include "Vellumrix/Shell/Scenes.h"

#include <QApplication>

#include "Vellumrix/BuildSettings.h"
#include "Vellumrix/Shell/ProgramBundle.h"
#include "Vellumrix/Views/HelpView.h"
#include "Vellumrix/Views/MainView.h"
#include "Vellumrix/Views/SettingsView.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::shell {
namespace {

void bringForward(QWidget* window) {
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  window->activateWindow();
}

QMainWindow* hosting(QWidget* content, const QString& title) {
  auto* window = new QMainWindow;
  window->setCentralWidget(content);
  window->setWindowTitle(title);
  return window;
}

}  // namespace

Scenes::Scenes(AppModel& model, Dressing dress, QObject* parent)
    : QObject(parent), model_(model), dress_(std::move(dress)) {}

QMainWindow* Scenes::window(std::string_view id) const {
  if (id == "main") return main_;
  if (id == "help") return help_;
  if (id == "settings") return settings_;
  return nullptr;
}

QMainWindow* Scenes::open(std::string_view id) {
  if (retired_) return nullptr;
  QMainWindow* window = this->window(id);
  if (window == nullptr) {
    window = make(id);
    if (window == nullptr) return nullptr;
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (dress_) dress_(window, id);
    emit windowMade(window, QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
  }
  bringForward(window);
  return window;
}

QMainWindow* Scenes::make(std::string_view id) {
  if (id == "main") {
    auto* main = new views::MainView(model_);
    main->centralWidget()->setMinimumSize(760, 480);
    main->resize(1000, 660);
    return main_ = main;
  }
  if (id == "help") {
    help_ = hosting(new views::HelpView(model_, helpLinks(build::productPageURL, build::supportMailURL)),
                    views::uiText("Vellumrix Help"));
    help_->resize(780, 540);
    return help_;
  }
  if (id == "settings") return settings_ = hosting(new views::SettingsView(model_), views::uiText("Settings"));
  return nullptr;
}

bool Scenes::hasVisibleWindow() const {
  const auto windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible() && w->isWindow(); });
}

void Scenes::activate() {
  if (retired_) return;
  QWidget* window = main_ ? main_.data() : QApplication::activeWindow();
  if (window == nullptr) {
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
      if (candidate->isVisible()) window = candidate;
    }
  }
  if (window != nullptr) bringForward(window);
}

void Scenes::retire() {
  retired_ = true;
  QApplication::closeAllWindows();
}

}  // namespace vx::shell
