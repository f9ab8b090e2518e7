#pragma once
// The settings window's content: one tab, General, whose grouped form sets whether tables
// opened from now on show their deleted records and whether tables can be asked questions in
// plain English, says that the user's files are never changed, and brings the welcome sheet
// back. It keeps no state: it reads and writes the application model, and every change takes
// effect at once.

#include <QTabWidget>
#include <QWidget>
#include <vector>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Views/NextTurn.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vx::views {

class GeneralSettings : public QWidget {
  Q_OBJECT

 public:
  explicit GeneralSettings(AppModel& model, QWidget* parent = nullptr);

  // The four sections in order; the asking one is hidden while asking cannot be offered.
  QGroupBox* deletedSection() const { return deletedSection_; }
  QGroupBox* askingSection() const { return askingSection_; }
  QGroupBox* filesSection() const { return filesSection_; }
  QGroupBox* gettingStartedSection() const { return gettingStartedSection_; }
  QCheckBox* showDeletedToggle() const { return showDeleted_; }
  QCheckBox* askToggle() const { return askAI_; }
  // The orange sentence of why asking is unavailable.
  QLabel* reasonLabel() const { return reason_; }
  QPushButton* welcomeButton() const { return welcome_; }

  // "Show the Welcome Screen Again": the main window opens or comes forward, the program comes
  // to the front and the welcome sheet is asked for.
  void showWelcomeAgain();

 protected:
  // Each time the form comes on screen it reads the availability again.
  void showEvent(QShowEvent* event) override;

 private:
  QGroupBox* makeDeletedSection();
  QGroupBox* makeAskingSection();
  QGroupBox* makeFilesSection();
  QGroupBox* makeGettingStartedSection();
  void showSettings();
  void showAvailability();
  void fitWindow();

  AppModel& model_;
  QGroupBox* deletedSection_ = nullptr;
  QGroupBox* askingSection_ = nullptr;
  QGroupBox* filesSection_ = nullptr;
  QGroupBox* gettingStartedSection_ = nullptr;
  QCheckBox* showDeleted_ = nullptr;
  QCheckBox* askAI_ = nullptr;
  QLabel* reason_ = nullptr;
  QPushButton* welcome_ = nullptr;
  std::vector<Subscription> subscriptions_;
  NextTurn fitWindow_;
};

// One tab, "General", 520 points wide and at least 360 high.
class SettingsView : public QTabWidget {
  Q_OBJECT

 public:
  static constexpr int formWidth = 520;
  static constexpr int formMinimumHeight = 360;

  explicit SettingsView(AppModel& model, QWidget* parent = nullptr);

  GeneralSettings* general() const { return general_; }
  QSize sizeHint() const override;

 private:
  GeneralSettings* general_;
};

}  // namespace vx::views
