#pragma once
// The detail of an opened Project XML plan: a header (two chips, the plan's name, the view
// picker and, on the task table, the search field), five statistic cards, a banner for a file
// cut short and one for unreadable tasks, then the Gantt chart or the task table, with the
// record inspector in the trailing column. It keeps no state of its own: the tab, the search
// text and the selected task live in the plan's document and grid, the inspector's presence in
// the application model, so they outlast the view.

#include <QWidget>
#include <memory>
#include <vector>

#include "Vellumrix/Model/Observation.h"
#include "Vellumrix/Model/PlanDocument.h"
#include "Vellumrix/Views/SegmentedPicker.h"

class QAbstractButton;
class QStackedWidget;

namespace vx {
class AppModel;
class OpenedFile;
}  // namespace vx

namespace vx::views {

class Banner;
class DataGrid;
class GanttView;
class InspectorColumn;
class RecordInspector;
class SearchField;
class ShrinkingLabel;
class StatCard;

class PlanFileView : public QWidget {
  Q_OBJECT

 public:
  PlanFileView(std::shared_ptr<OpenedFile> file, std::shared_ptr<PlanDocument> doc, AppModel& model,
               QWidget* parent = nullptr);
  ~PlanFileView() override;

  // The five cards' values, worked out once for a plan (it never changes): tasks, start,
  // finish, percent complete and milestones.
  struct Statistics {
    QString tasks;
    QString start;
    QString finish;
    QString complete;
    bool completeIsWhole = false;  // exactly 100 %
    QString milestones;
  };
  static Statistics statistics(const ProjectPlan& plan);

  const std::shared_ptr<PlanDocument>& document() const { return doc_; }
  // None when the plan has no name.
  ShrinkingLabel* nameLabel() const { return name_; }
  SegmentedPicker* picker() const { return picker_; }
  QAbstractButton* tabButton(PlanDocument::Tab tab) const;
  SearchField* searchField() const { return search_; }
  StatCard* card(int index) const { return cards_.at(static_cast<std::size_t>(index)); }
  const std::vector<Banner*>& banners() const { return banners_; }
  GanttView* chart() const { return chart_; }
  DataGrid* grid() const { return grid_; }
  QStackedWidget* content() const { return content_; }
  RecordInspector* inspector() const { return inspector_; }
  InspectorColumn* inspectorColumn() const { return column_; }

 private:
  QWidget* makeHeader();
  QWidget* makeTitleRow();
  SegmentedPicker* makePicker(QWidget* parent);
  QWidget* makeStatistics();
  void addBanners(QLayout& layout);
  QStackedWidget* makeContent();
  void observe();
  void showTab();
  void showSelection();

  std::shared_ptr<OpenedFile> file_;
  std::shared_ptr<PlanDocument> doc_;
  AppModel& model_;

  ShrinkingLabel* name_ = nullptr;
  SegmentedPicker* picker_ = nullptr;
  std::vector<QAbstractButton*> tabButtons_;
  SearchField* search_ = nullptr;
  std::vector<StatCard*> cards_;
  std::vector<Banner*> banners_;
  QStackedWidget* content_ = nullptr;
  GanttView* chart_ = nullptr;
  DataGrid* grid_ = nullptr;
  RecordInspector* inspector_ = nullptr;
  InspectorColumn* column_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

}  // namespace vx::views
