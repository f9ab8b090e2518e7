#pragma once
// The filter in force on a grid, as a sentence head ("Showing records where", or "… any of")
// and one removable capsule per condition, with "Clear Filter". Filters come only from
// questions: the line takes conditions away and never adds or edits one. It shows the filter
// it was made with; the grid's owner makes a new line when the filter changes.

#include <QString>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "Vellumrix/Model/GridState.h"
#include "VellumrixKit/Query/RecordFilter.h"
#include "VellumrixKit/Table/ColumnInfo.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace vx::views {

class ShrinkingLabel;

// One condition: its summary on one line and a borderless button that removes it, on a
// capsule of the accent colour at 14 %.
class FilterCapsule : public QWidget {
  Q_OBJECT

 public:
  explicit FilterCapsule(const QString& summary, QWidget* parent = nullptr);

  QString summary() const;
  QToolButton* removeButton() const { return remove_; }

 signals:
  void removeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ShrinkingLabel* summary_;
  QToolButton* remove_;
};

class FilterLine : public QWidget {
  Q_OBJECT

 public:
  FilterLine(RecordFilter filter, std::vector<ColumnInfo> columns, std::shared_ptr<GridState> grid,
             QWidget* parent = nullptr);

  // "Showing records where any of" for a filter that needs one of several conditions, else
  // "Showing records where".
  static QString sentenceHead(const RecordFilter& filter);
  // The filter without the condition at `index`, keeping the others in order and the same
  // all/any mode; none when no condition remains.
  static std::optional<RecordFilter> without(const RecordFilter& filter, std::size_t index);

  const RecordFilter& filter() const { return filter_; }
  QLabel* head() const { return head_; }
  const std::vector<FilterCapsule*>& capsules() const { return capsules_; }
  QPushButton* clearButton() const { return clear_; }

 private:
  void remove(std::size_t index);

  RecordFilter filter_;
  std::shared_ptr<GridState> grid_;
  QLabel* head_;
  std::vector<FilterCapsule*> capsules_;
  QPushButton* clear_;
};

}  // namespace vx::views
