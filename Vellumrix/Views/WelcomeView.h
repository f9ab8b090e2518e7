#pragma once
// The first-run welcome, a sheet over the main window: the program's name, what it does in
// three rows, "Help" (the help window comes forward; the sheet stays) and "Get Started", which
// stores that the welcome was completed and closes the sheet. Escape or closing it any other
// way stores nothing, so it comes back at the next launch with no file open.

#include <QDialog>
#include <vector>

#include "Vellumrix/Model/AppModel.h"

class QPushButton;

namespace vx::views {

class ProminentButton;

class WelcomeView : public QDialog {
  Q_OBJECT

 public:
  explicit WelcomeView(AppModel& model, QWidget* parent = nullptr);

  QPushButton* helpButton() const { return help_; }
  ProminentButton* getStartedButton() const { return getStarted_; }
  // The three feature rows, each one element for assistive technology.
  const std::vector<QWidget*>& featureRows() const { return rows_; }

  static constexpr int sheetWidth = 520;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* makeHeader();
  QWidget* makeFeatureRow(std::string_view symbol, const QString& title, const QString& text);
  void fitHeight();

  AppModel& model_;
  QPushButton* help_;
  ProminentButton* getStarted_;
  std::vector<QWidget*> rows_;
};

}  // namespace vx::views
