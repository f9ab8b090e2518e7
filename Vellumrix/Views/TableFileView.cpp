#include "Vellumrix/Views/TableFileView.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/AskBar.h"
#include "Vellumrix/Views/CodePageMenu.h"
#include "Vellumrix/Views/ContentUnavailableView.h"
#include "Vellumrix/Views/DataGrid.h"
#include "Vellumrix/Views/DetailColumn.h"
#include "Vellumrix/Views/FilterLine.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/NextTurn.h"
#include "Vellumrix/Views/Parts.h"
#include "Vellumrix/Views/RecordInspector.h"
#include "Vellumrix/Views/SearchField.h"

namespace vx::views {
namespace {

QString text(std::string_view englishTemplate) { return QString::fromStdString(localized(englishTemplate)); }

QString grouped(std::size_t number) {
  return QString::fromStdString(groupedInteger(static_cast<std::int64_t>(number)));
}

// "DOS United States (437)" shows as "DOS United States"; "Unicode UTF-8" whole.
QString codePageCardText(std::int64_t page) {
  const std::string name = displayName(CodePage{page});
  return QString::fromStdString(name.substr(0, name.find(" (")));
}

// In the narrowest window the file list and the inspector give way to their smallest first, so
// the chips and cards keep room to stand whole. Only a wish: where the window's least width
// can't grant it, the header lays itself out in what it is given rather than reach past it.
class TableHeader final : public QWidget {
 public:
  QSize minimumSizeHint() const override { return QWidget::minimumSizeHint().expandedTo({300, 0}); }
};

}  // namespace

TableFileView::TableFileView(std::shared_ptr<OpenedFile> file, std::shared_ptr<TableDocument> doc, AppModel& model,
                             QWidget* parent)
    : QWidget(parent), file_(std::move(file)), doc_(std::move(doc)), model_(model) {
  inspector_ = new RecordInspector(model_.services().executor);
  const std::shared_ptr<const DBFTable> table = doc_->sharedTable();
  inspector_->setGrid(doc_->grid(), [table](std::int64_t record) { return table->isDeleted(record); });
  QWidget* header = makeHeader();
  QWidget* area = makeGridArea();
  GridView* rows = grid_->tableView();
  const auto gridMinimum = [rows] {
    return DetailColumn::rowsHeight(*rows, rows->horizontalHeader()->sizeHint().height(), DetailColumn::contentRows,
                                    rows->rowHeight());
  };
  column_ = layOutFileDetail(*this, header, area, gridMinimum, inspector_, model_);

  observe();
  doc_->checkForChange(true);
  updateChanged();
  updateRecords();
  updateEmptyState();
  updateAskSlot();
  updateShowDeleted();
}

TableFileView::~TableFileView() = default;

// MARK: Header

QWidget* TableFileView::makeHeader() {
  auto* header = new TableHeader;
  QVBoxLayout* layout = detailHeaderLayout(header);
  layout->addWidget(makeTitleRow());
  layout->addWidget(makeStatistics());

  auto* slot = new QWidget(header);
  slotLayout_ = stack<QVBoxLayout>(slot, 6);
  // Empty until an ask bar or a filter line comes: it takes no place and no spacing.
  slot->hide();
  layout->addWidget(slot);
  addBanners(*layout);
  return header;
}

QWidget* TableFileView::makeTitleRow() {
  auto* chips = new FlowRow(8);
  const DBFHeader& header = doc_->table().header();
  chips->add(new Chip(QString::fromStdString(localizedName(header.flavor)), Tint::indigo, "tablecells"));
  if (header.hasMemoFile) chips->add(new Chip(text("Memo fields"), Tint::teal));
  chips->add(new Chip(text("Read-only"), Tint::secondary, "lock"));
  // 240 wide, on a line of its own below the chips when both don't fit.
  auto* trailing = new QWidget;
  auto* field = stack<QHBoxLayout>(trailing, 0);
  search_ = new SearchField(gridSearch(doc_->grid()), text("Search records"), trailing);
  search_->setMaximumWidth(240);
  search_->setMinimumWidth(140);
  search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  field->addWidget(search_);
  return new SplitRow(chips, trailing, 8);
}

QWidget* TableFileView::makeStatistics() {
  auto* row = new StatRow(10);
  const DBFTable& table = doc_->table();

  cards_.push_back(new StatCard(text("Records"), QString(), "list.number", Tint::accent, nullptr, row));
  // A search or filter narrowing the rows must not re-flow the cards under the typing.
  const auto records = static_cast<std::size_t>(std::max<std::int64_t>(0, table.rowCount()));
  cards_.back()->reserveValue(grouped(records) + QStringLiteral(" / ") + grouped(records));
  cards_.push_back(
      new StatCard(text("Fields"), grouped(table.columns().size()), "rectangle.split.3x1", Tint::accent, nullptr, row));

  showDeleted_ = new QCheckBox(text("Show"));
  showDeleted_->setAccessibleName(text("Show deleted records"));
  showDeleted_->setFont(views::font(TextStyle::caption));
  showDeleted_->setEnabled(doc_->deletedCount() > 0);
  connect(showDeleted_, &QCheckBox::toggled, this, [this](bool on) { doc_->setShowDeleted(on); });
  cards_.push_back(new StatCard(text("Deleted"), grouped(static_cast<std::size_t>(doc_->deletedCount())), "trash",
                                doc_->deletedCount() > 0 ? Tint::orange : Tint::accent, showDeleted_, row));

  const auto& updated = table.header().lastUpdated;
  cards_.push_back(new StatCard(text("Last updated"),
                                updated ? QString::fromStdString(updated->isoText()) : QStringLiteral("—"), "calendar",
                                Tint::accent, nullptr, row));
  auto* menu = new CodePageMenu(file_, table.codePage(), table.codePageSource(), model_);
  cards_.push_back(new StatCard(text("Code page"), codePageCardText(table.codePage()), "character.book.closed",
                                Tint::accent, menu, row));
  for (StatCard* card : cards_) row->addCard(card);
  return row;
}

void TableFileView::addBanners(QVBoxLayout& layout) {
  for (const DBFNote& note : doc_->table().notes()) {
    std::optional<Banner::Action> action;
    AppModel* app = &model_;
    const std::shared_ptr<OpenedFile> file = file_;
    switch (noteAction(note, file_->folder().has_value())) {
      case NoteAction::reload: action = Banner::Action{text("Reload"), [app, file] { app->reload(file); }}; break;
      case NoteAction::chooseFolder:
        action = Banner::Action{text("Choose Folder…"), [app, file] { app->chooseFolder(file); }};
        break;
      case NoteAction::none: break;
    }
    auto* banner =
        new Banner(QString::fromStdString(message(note)), "exclamationmark.triangle.fill", Tint::orange, action);
    banners_.push_back(banner);
    layout.addWidget(banner);
  }
  bannerLayout_ = &layout;
}

TableFileView::NoteAction TableFileView::noteAction(const DBFNote& note, bool hasFolder) {
  switch (note.kind()) {
    case DBFNote::Kind::memoMissing: return hasFolder ? NoteAction::reload : NoteAction::chooseFolder;
    case DBFNote::Kind::memoNeedsAccess: return NoteAction::chooseFolder;
    default: return NoteAction::none;
  }
}

// MARK: Grid

QWidget* TableFileView::makeGridArea() {
  auto* area = new QWidget;
  auto* layout = new QGridLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  grid_ = new DataGrid(model_.services().executor, area);
  const std::shared_ptr<const DBFTable> table = doc_->sharedTable();
  grid_->setGrid(doc_->grid(), [table](std::int64_t record) { return table->isDeleted(record); });
  empty_ = new ContentUnavailableView("magnifyingglass", QString(), QString(), area);
  // Over the whole grid, centring itself; clicks and wheel turns reach the grid beneath.
  empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(grid_, 0, 0);
  layout->addWidget(empty_, 0, 0);
  return area;
}

// MARK: Updates

void TableFileView::observe() {
  const std::shared_ptr<GridState>& grid = doc_->grid();
  using Grid = GridState::Property;
  for (Grid property : {Grid::version, Grid::baseRows}) {
    subscriptions_.push_back(grid->observe(property, [this] { updateRecords(); }));
  }
  for (Grid property : {Grid::version, Grid::working, Grid::search, Grid::filter}) {
    subscriptions_.push_back(grid->observe(property, [this] { updateEmptyState(); }));
  }
  subscriptions_.push_back(grid->observe(Grid::filter, [this] { updateAskSlot(); }));
  for (AppModel::Property property : {AppModel::Property::settings, AppModel::Property::aiStatus}) {
    subscriptions_.push_back(model_.observe(property, [this] { updateAskSlot(); }));
  }
  subscriptions_.push_back(doc_->observe(TableDocument::Property::showDeleted, [this] { updateShowDeleted(); }));
  subscriptions_.push_back(doc_->observe(TableDocument::Property::changedOnDisk, [this] { updateChanged(); }));
  // A paint is a read of the table: it may have found the file cut short.
  grid_->tableView()->viewport()->installEventFilter(this);
}

void TableFileView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  doc_->checkForChange(true);
}

// A window's activation reaches the widgets in it as WindowActivate, passed down from the window;
// ActivationChange goes to the window alone.
bool TableFileView::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) doc_->checkForChange(true);
  return QWidget::event(event);
}

bool TableFileView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && !doc_->changedOnDisk()) {
    // After the paint has read its cells.
    QMetaObject::invokeMethod(
        this, [this] { doc_->checkForChange(false); }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void TableFileView::updateChanged() {
  if (!doc_->changedOnDisk() || changedBanner_) return;
  AppModel* app = &model_;
  const std::shared_ptr<OpenedFile> file = file_;
  changedBanner_ =
      new Banner(QString::fromStdString(changedOnDiskMessage(file_->url())), "exclamationmark.triangle.fill",
                 Tint::orange, Banner::Action{text("Reload"), [app, file] { app->reload(file); }});
  bannerLayout_->addWidget(changedBanner_);
  changedBanner_->show();
  // What it read before the change was named may be the new file's bytes.
  inspector_->readAgain();
}

QString TableFileView::recordsText(std::size_t shown, std::size_t base) {
  if (shown == base) return grouped(shown);
  return grouped(shown) + QStringLiteral(" / ") + grouped(base);
}

void TableFileView::updateRecords() {
  const GridState& grid = *doc_->grid();
  cards_[0]->setValue(recordsText(grid.rows().size(), grid.baseRows().size()));
}

void TableFileView::updateEmptyState() {
  const GridState& grid = *doc_->grid();
  const bool shows = grid.rows().empty() && !grid.working();
  if (shows) {
    const bool narrowed = !grid.search().empty() || grid.filter().has_value();
    empty_->setTitle(narrowed ? text("No Matches") : text("No Records"));
  }
  empty_->setVisible(shows);
}

void TableFileView::updateShowDeleted() {
  const QSignalBlocker quiet(showDeleted_);
  showDeleted_->setChecked(doc_->showDeleted());
}

TableFileView::AskSlot TableFileView::askSlot(bool askAI, const ai::AIAvailability& status, bool hasFilter) {
  if (askAI && status.isAvailable()) return AskSlot::askBar;
  return hasFilter ? AskSlot::filterLine : AskSlot::none;
}

void TableFileView::updateAskSlot() {
  const GridState& grid = *doc_->grid();
  const AskSlot slot = askSlot(model_.settings().askAI, model_.aiStatus(), grid.filter().has_value());
  // The filter line shows one filter: another filter makes another line. The ask bar follows
  // the filter itself.
  const bool filterMoved = slot == AskSlot::filterLine && grid.filter() != slotFilter_;
  if (slot == slot_ && !filterMoved) return;
  // Gone later in this turn: this runs inside model writes that the old widget's own buttons
  // and actions make.
  removeLater(*slotLayout_, slotWidget_);
  slot_ = slot;
  slotFilter_ = slot == AskSlot::filterLine ? grid.filter() : std::nullopt;
  QWidget* holder = slotLayout_->parentWidget();
  if (slot == AskSlot::askBar) {
    slotWidget_ = new AskBar(doc_, model_, holder);
  } else if (slot == AskSlot::filterLine) {
    slotWidget_ = new FilterLine(*grid.filter(), doc_->table().columns(), doc_->grid(), holder);
  }
  if (slotWidget_) {
    slotLayout_->addWidget(slotWidget_);
    slotWidget_->show();
  }
  holder->setVisible(slotWidget_ != nullptr);
}

}  // namespace vx::views
