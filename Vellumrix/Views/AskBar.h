#pragma once
// Where the user asks a table a question in plain English: the question field, "Show Matches",
// a small busy indicator while the question is answered, the filter line of the filter in
// force and, when a question did not become a filter, one orange sentence. The question typed
// belongs to the table document and the filter to its grid; the bar keeps only whether a
// question is being answered and the sentence, and starts with neither.

#include <QWidget>
#include <memory>

#include "Vellumrix/Model/AskAction.h"
#include "Vellumrix/Model/Observation.h"
#include "Vellumrix/Model/TableDocument.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vx {
class AppModel;
}

namespace vx::views {

class FilterLine;

// A small indeterminate progress indicator: an arc turning while it is visible.
class BusyIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit BusyIndicator(int side, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  int side_;
  int angle_ = 0;
  int timer_ = 0;
};

class AskBar : public QWidget {
  Q_OBJECT

 public:
  AskBar(std::shared_ptr<TableDocument> doc, AppModel& model, QWidget* parent = nullptr);
  ~AskBar() override;

  // Return in the field and "Show Matches".
  void ask();

  const AskAction::State& state() const { return action_.state(); }
  QLineEdit* field() const { return field_; }
  QPushButton* showMatchesButton() const { return button_; }
  BusyIndicator* busyIndicator() const { return busy_; }
  // The line of the filter in force; none without a filter.
  FilterLine* filterLine() const { return line_; }
  QLabel* problemLabel() const { return problem_; }

 private:
  QWidget* makeQuestionRow();
  void showQuestion();
  void showState();
  void showFilterLine();

  std::shared_ptr<TableDocument> doc_;
  AskAction action_;
  QVBoxLayout* layout_ = nullptr;
  QLineEdit* field_ = nullptr;
  QPushButton* button_ = nullptr;
  BusyIndicator* busy_ = nullptr;
  FilterLine* line_ = nullptr;
  QLabel* problem_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

}  // namespace vx::views
