#pragma once
// The detail of an opened dBase table: a header (chips and the search field, five statistic
// cards, the ask bar or filter line, one banner per recovery note), the record grid with its
// empty state, and the record inspector in the trailing column. It keeps no state of its own:
// everything comes from the file's table document, its grid and the application model, and
// every control writes back into them.

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "AIKit/AIAvailability.h"
#include "Vellumrix/Model/Observation.h"
#include "Vellumrix/Model/TableDocument.h"
#include "VellumrixKit/DBF/DBFNote.h"

class QCheckBox;
class QVBoxLayout;

namespace vx {
class AppModel;
class OpenedFile;
}  // namespace vx

namespace vx::views {

class Banner;
class ContentUnavailableView;
class DataGrid;
class InspectorColumn;
class RecordInspector;
class SearchField;
class StatCard;

class TableFileView : public QWidget {
  Q_OBJECT

 public:
  TableFileView(std::shared_ptr<OpenedFile> file, std::shared_ptr<TableDocument> doc, AppModel& model,
                QWidget* parent = nullptr);
  ~TableFileView() override;

  // What stands under the statistics: the ask bar while asking is on and the model available,
  // else the filter line while the grid has a filter, else nothing.
  enum class AskSlot { none, askBar, filterLine };
  static AskSlot askSlot(bool askAI, const ai::AIAvailability& status, bool hasFilter);

  // The button a note's banner carries: Reload, Choose Folder… or none.
  enum class NoteAction { none, reload, chooseFolder };
  static NoteAction noteAction(const DBFNote& note, bool hasFolder);

  // "5,000", or "1,204 / 5,000" while fewer rows show than the base rows hold.
  static QString recordsText(std::size_t shown, std::size_t base);

  const std::shared_ptr<TableDocument>& document() const { return doc_; }
  DataGrid* grid() const { return grid_; }
  SearchField* searchField() const { return search_; }
  RecordInspector* inspector() const { return inspector_; }
  InspectorColumn* inspectorColumn() const { return column_; }
  StatCard* card(int index) const { return cards_.at(static_cast<std::size_t>(index)); }
  QCheckBox* showDeletedBox() const { return showDeleted_; }
  const std::vector<Banner*>& banners() const { return banners_; }
  // The banner saying the file changed on disk; none until it did.
  Banner* changedBanner() const { return changedBanner_; }
  // The empty state over the grid, when it shows.
  ContentUnavailableView* emptyState() const { return empty_; }
  // The ask bar or filter line in the slot, none when the slot is empty.
  QWidget* askSlotWidget() const { return slotWidget_; }
  AskSlot currentAskSlot() const { return slot_; }

 private:
  QWidget* makeHeader();
  QWidget* makeTitleRow();
  QWidget* makeStatistics();
  void addBanners(QVBoxLayout& layout);
  QWidget* makeGridArea();
  void observe();
  void updateRecords();
  void updateEmptyState();
  void updateAskSlot();
  void updateShowDeleted();
  void updateChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::shared_ptr<OpenedFile> file_;
  std::shared_ptr<TableDocument> doc_;
  AppModel& model_;

  SearchField* search_ = nullptr;
  std::vector<StatCard*> cards_;
  QCheckBox* showDeleted_ = nullptr;
  QVBoxLayout* slotLayout_ = nullptr;
  QWidget* slotWidget_ = nullptr;
  AskSlot slot_ = AskSlot::none;
  std::optional<RecordFilter> slotFilter_;
  std::vector<Banner*> banners_;
  Banner* changedBanner_ = nullptr;
  QVBoxLayout* bannerLayout_ = nullptr;
  DataGrid* grid_ = nullptr;
  ContentUnavailableView* empty_ = nullptr;
  RecordInspector* inspector_ = nullptr;
  InspectorColumn* column_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

}  // namespace vx::views
