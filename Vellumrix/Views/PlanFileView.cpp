/*
 * Builds the detail view of one opened plan: a header with title row, statistics and notices above
 * a stack that shows either the chart or the task table. The tab and the selection live in the
 * document and its grid, not in the widgets. A click only writes there, and the handlers set up in
 * observe() bring the change back through showTab() and showSelection(). Header and content must
 * both exist before the first showTab(), which touches the picker, the search field and the stack.
 */
#include "Vellumrix/Views/PlanFileView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/DataGrid.h"
#include "Vellumrix/Views/DetailColumn.h"
#include "Vellumrix/Views/GanttView.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Parts.h"
#include "Vellumrix/Views/RecordInspector.h"
#include "Vellumrix/Views/SearchField.h"
#include "Vellumrix/Views/SegmentedPicker.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {
namespace {

QString grouped(std::int64_t number) { return qtext(groupedInteger(number)); }

// Only the day is shown, without the time; a plan that lacks the time gets a dash.
QString dayText(const std::optional<PlanTime>& time) { return time ? qtext(time->day.isoText()) : QStringLiteral("—"); }

// 200 wide where the row has room; in a narrow window it gives way down to 120 rather than
// cover the picker.
class TaskSearchField final : public SearchField {
 public:
  using SearchField::SearchField;
  // Only the width is replaced; the height stays the base field's. The limits of 120 and 200 are
  // set in makeTitleRow().
  QSize sizeHint() const override { return {200, SearchField::sizeHint().height()}; }
};

// The picker's segments are added in this order, and tabButton() counts on it: the chart is index
// 0, the table index 1.
constexpr PlanDocument::Tab tabs[] = {PlanDocument::Tab::gantt, PlanDocument::Tab::tasks};

}  // namespace

// The view shares ownership of the file and the document but keeps only a reference to the model,
// which must therefore outlive it.
PlanFileView::PlanFileView(std::shared_ptr<OpenedFile> file, std::shared_ptr<PlanDocument> doc, AppModel& model,
                           QWidget* parent)
    : QWidget(parent), file_(std::move(file)), doc_(std::move(doc)), model_(model) {
  inspector_ = new RecordInspector(model_.services().executor);
  inspector_->setGrid(doc_->grid());
  QWidget* header = makeHeader();
  QWidget* content = makeContent();
  // The chart's rows or the task table's, whichever shows.
  const auto contentMinimum = [this] {
    // Decided at each call, so the minimum follows the tab on show. The chart's measures are
    // fractional and are rounded up, 27.2 to 28, so that no row loses part of a pixel.
    if (content_->currentWidget() == chart_) {
      const GanttMeasures& m = chart_->measures();
      return DetailColumn::rowsHeight(*chart_, static_cast<int>(std::ceil(m.header)), DetailColumn::contentRows,
                                      static_cast<int>(std::ceil(m.rowHeight)));
    }
    GridView* rows = grid_->tableView();
    return DetailColumn::rowsHeight(*rows, rows->horizontalHeader()->sizeHint().height(), DetailColumn::contentRows,
                                    rows->rowHeight());
  };
  column_ = layOutFileDetail(*this, header, content, contentMinimum, inspector_, model_);

  observe();
  // Both run once here so that the widgets start from the document's present tab and selection
  // rather than wait for a change.
  showTab();
  showSelection();
}

PlanFileView::~PlanFileView() = default;

PlanFileView::Statistics PlanFileView::statistics(const ProjectPlan& plan) {
  const auto& tasks = plan.tasks();
  auto milestones = std::count_if(tasks.begin(), tasks.end(), [](const PlanTask& t) { return t.isMilestone; });
  std::int64_t percent = plan.overallPercentComplete();
  // The percentage is a whole number, and only exactly 100 sets completeIsWhole: at 99 the card
  // keeps the accent tint, at 100 it turns green.
  return {grouped(plan.rowCount()), dayText(plan.start),
          dayText(plan.finish),     QString::number(percent) + QLatin1Char('%'),
          percent == 100,           grouped(static_cast<std::int64_t>(milestones))};
}

// Needs makePicker() to have run; before that, at() throws because there are no buttons.
QAbstractButton* PlanFileView::tabButton(PlanDocument::Tab tab) const {
  return tabButtons_.at(tab == PlanDocument::Tab::gantt ? 0 : 1);
}

// MARK: Header

QWidget* PlanFileView::makeHeader() {
  auto* header = new QWidget;
  QVBoxLayout* layout = detailHeaderLayout(header);
  layout->addWidget(makeTitleRow());
  layout->addWidget(makeStatistics());
  addBanners(*layout);
  return header;
}

QWidget* PlanFileView::makeTitleRow() {
  // The name beside the chips, or on a line of its own when it doesn't fit there.
  auto* leading = new FlowRow(8);
  leading->add(new Chip(uiText("Project XML"), Tint::teal, "chart.bar.doc.horizontal"));
  leading->add(new Chip(uiText("Read-only"), Tint::secondary, "lock"));
  const std::string& name = doc_->plan().name;
  if (!name.empty()) {
    // A scale of 1.0 means the name never shrinks; it is cut with an ellipsis when even a whole
    // line is too short. An empty name adds no label, so no gap is left after the chips.
    name_ = new ShrinkingLabel(qtext(name), 1.0);
    name_->setFont(views::font(TextStyle::headline));
    leading->add(name_);
  }
  // The picker and the search field side by side where the whole row has room, else the search
  // field below the picker: either way the picker stays where it stood over the chart.
  auto* trailing = new FlowRow(8, Qt::AlignRight);
  trailing->add(makePicker(trailing));
  search_ = new TaskSearchField(gridSearch(doc_->grid()), uiText("Search tasks"), trailing);
  search_->setMinimumWidth(120);
  search_->setMaximumWidth(200);
  trailing->add(search_);
  return new SplitRow(leading, trailing, 8);
}

SegmentedPicker* PlanFileView::makePicker(QWidget* parent) {
  picker_ = new SegmentedPicker(uiText("View"), parent);
  picker_->setFixedWidth(220);
  for (PlanDocument::Tab tab : tabs) {
    QAbstractButton* button =
        picker_->addSegment(tab == PlanDocument::Tab::gantt ? uiText("Gantt Chart") : uiText("Task Table"));
    tabButtons_.push_back(button);
    // The click changes only the document; showTab() then switches the page. The tab is captured
    // by value because the loop variable is gone by the time of a click.
    connect(button, &QAbstractButton::clicked, this, [this, tab] { doc_->setTab(tab); });
  }
  return picker_;
}

QWidget* PlanFileView::makeStatistics() {
  auto* row = new StatRow(10);
  const Statistics s = statistics(doc_->plan());
  // The texts are computed once, while the header is built.
  cards_ = {
      new StatCard(uiText("Tasks"), s.tasks, "checklist", Tint::accent, nullptr, row),
      new StatCard(uiText("Start"), s.start, "calendar", Tint::accent, nullptr, row),
      new StatCard(uiText("Finish"), s.finish, "flag.checkered", Tint::accent, nullptr, row),
      new StatCard(uiText("Complete"), s.complete, "chart.pie", s.completeIsWhole ? Tint::green : Tint::accent, nullptr,
                   row),
      new StatCard(uiText("Milestones"), s.milestones, "diamond", Tint::accent, nullptr, row),
  };
  // Being a child of the row is not enough: it places only the cards added here, in this order.
  for (StatCard* card : cards_) row->addCard(card);
  return row;
}

// Adds none, one or two notices, the cut-short one first. They carry no action and so have no
// button.
void PlanFileView::addBanners(QLayout& layout) {
  const ProjectPlan& plan = doc_->plan();
  std::vector<std::string> messages;
  if (plan.cutShortAtLine) messages.push_back(cutShortMessage(*plan.cutShortAtLine));
  if (plan.unreadableTasks > 0) messages.push_back(unreadableTasksMessage(plan.unreadableTasks));
  for (const std::string& message : messages) {
    auto* banner = new Banner(qtext(message), "exclamationmark.triangle.fill", Tint::orange);
    banners_.push_back(banner);
    layout.addWidget(banner);
  }
}

// MARK: Content

// Both kept alive, so the grid keeps its columns and the chart its scroll.
QStackedWidget* PlanFileView::makeContent() {
  content_ = new QStackedWidget;
  chart_ = new GanttView(content_);
  chart_->setPlan(doc_->sharedPlan());
  // A task picked in the chart goes into the grid's selection, the same grid the table and the
  // inspector were given.
  connect(chart_, &GanttView::taskSelected, this, [this](qint64 task) { doc_->grid()->setSelection(task); });
  grid_ = new DataGrid(model_.services().executor, content_);
  grid_->setGrid(doc_->grid());
  grid_->tableView()->setAccessibleName(uiText("Tasks"));
  // The first page added becomes the current one, so the stack already has a current widget when
  // the minimum height is asked for before showTab() has run.
  content_->addWidget(chart_);
  content_->addWidget(grid_);
  return content_;
}

// MARK: Updates

void PlanFileView::observe() {
  // The handlers capture this view, so their subscriptions are kept as its own member.
  subscriptions_.push_back(doc_->observe(PlanDocument::Property::tab, [this] { showTab(); }));
  subscriptions_.push_back(doc_->grid()->observe(GridState::Property::selection, [this] { showSelection(); }));
}

void PlanFileView::showTab() {
  const bool chart = doc_->tab() == PlanDocument::Tab::gantt;
  // Set from the document, so the right segment is checked even when the tab was changed by
  // something other than a click.
  tabButton(doc_->tab())->setChecked(true);
  search_->setVisible(!chart);
  // The two pages have different pointer types; casting one gives the conditional a common type.
  content_->setCurrentWidget(chart ? static_cast<QWidget*>(chart_) : grid_);
}

void PlanFileView::showSelection() { chart_->setSelection(doc_->grid()->selection()); }

}  // namespace vx::views
