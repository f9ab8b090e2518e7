#include "Vellumrix/Views/DataGrid.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "TextKit/Text.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/Look.h"

namespace vx::views {
namespace {

// Lines drawn between columns only, as the grid's table view draws them.
class VerticalLinesDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QColor line = color(Tint::tertiary, option.palette, 0.5);
    painter->save();
    painter->setPen(line);
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
  }
};

// Digits of one width keep numbers in columns. The desktop's sans fonts draw them so; where a
// font does not, its fixed-pitch sibling does.
QFont monospacedDigits(QFont font) {
  const QFontMetricsF metrics(font);
  const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
  for (char digit = '1'; digit <= '9'; ++digit) {
    if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero) {
      QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      fixed.setPointSizeF(font.pointSizeF());
      return fixed;
    }
  }
  return font;
}

bool isSecondaryKind(CellValue::Kind kind) {
  return kind == CellValue::Kind::binary || kind == CellValue::Kind::unreadable;
}

// The column index a view column shows, or none for the number column.
std::optional<std::int64_t> tableColumn(int logicalColumn) {
  if (logicalColumn <= 0) return std::nullopt;
  return logicalColumn - 1;
}

// One row selectable, rows of one fixed height scrolled a row at a time, columns moved and
// resized freely, lines only between columns, sorting only on the grid's own terms.
void setUpView(QTableView& view, int rowHeight) {
  view.setAlternatingRowColors(true);
  view.setSelectionMode(QAbstractItemView::SingleSelection);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  view.setShowGrid(false);
  view.setWordWrap(false);
  view.setCornerButtonEnabled(false);
  view.setSortingEnabled(false);
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.setAccessibleName(QString::fromStdString(localized("Records")));
  QHeaderView& rows = *view.verticalHeader();
  rows.hide();
  rows.setSectionResizeMode(QHeaderView::Fixed);
  rows.setMinimumSectionSize(1);
  rows.setDefaultSectionSize(rowHeight);
}

void setUpHeader(QHeaderView& header) {
  header.setSectionsMovable(true);
  header.setSectionsClickable(true);
  header.setSortIndicatorShown(true);
  header.setSortIndicator(-1, Qt::AscendingOrder);
  header.setStretchLastSection(false);
  header.setSectionResizeMode(QHeaderView::Interactive);
  header.setMinimumSectionSize(DataGrid::minimumColumnWidth);
  header.setHighlightSections(false);
}

}  // namespace

// MARK: Column width rule

namespace {

double widthOf(std::size_t characters, ColumnKind kind) {
  switch (kind) {
    case ColumnKind::date: characters = std::max<std::size_t>(characters, 10); break;
    case ColumnKind::dateTime: characters = std::max<std::size_t>(characters, 19); break;
    case ColumnKind::boolean: characters = std::max<std::size_t>(characters, 4); break;
    default: break;
  }
  return std::clamp(static_cast<double>(characters) * 7.2 + 14, 60.0, 360.0);
}

}  // namespace

double DataGrid::titleWidth(const ColumnInfo& column) {
  return widthOf(text::characterCount(column.name) + 2, column.kind);
}

double DataGrid::columnWidth(const RecordTable& table, std::int64_t column) {
  constexpr std::size_t wideValue = 48;
  const ColumnInfo& info = table.columns().at(static_cast<std::size_t>(column));
  std::size_t characters = text::characterCount(info.name) + 2;
  CellValue cell;
  const std::int64_t sample = std::min(table.rowCount(), widthSampleRecords);
  for (std::int64_t record = 0; record < sample; ++record) {
    table.cellInto(record, column, cell);
    const std::string shown = displayText(cell, true);
    // Only whether a text reaches 48 characters matters; longer ones count as 48.
    const std::string_view head = text::characterPrefix(shown, wideValue);
    const std::size_t count = head.size() < shown.size() ? wideValue : text::characterCount(head);
    characters = std::max(characters, count);
  }
  return widthOf(characters, info.kind);
}

// MARK: DataGrid

DataGrid::DataGrid(std::shared_ptr<Executor> executor, QWidget* parent)
    : QWidget(parent), tableView_(new QTableView(this)), coordinator_(new Coordinator(std::move(executor), this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tableView_);

  QTableView& view = *tableView_;
  coordinator_->tableView = tableView_;
  coordinator_->makeStyles();
  view.setModel(coordinator_);
  view.setItemDelegate(new VerticalLinesDelegate(&view));
  setUpView(view, coordinator_->rowHeight());
  QHeaderView& header = *view.horizontalHeader();
  setUpHeader(header);
  connect(&header, &QHeaderView::sectionClicked, this, [this](int logical) { coordinator_->sortDidChange(logical); });
  connect(&header, &QHeaderView::sectionResized, this, [this](int logical) { coordinator_->columnResized(logical); });
  connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { coordinator_->selectionDidChange(); });
}

DataGrid::~DataGrid() = default;

void DataGrid::setGrid(std::shared_ptr<GridState> grid, DeletedTest isDeleted) {
  const bool another = grid != coordinator_->grid;
  coordinator_->update(grid, std::move(isDeleted));
  if (another) {
    versionSubscription_ = coordinator_->grid
                               ? coordinator_->grid->observe(GridState::Property::version, [this] { gridChanged(); })
                               : Subscription();
    selectionSubscription_ =
        coordinator_->grid
            ? coordinator_->grid->observe(GridState::Property::selection, [this] { coordinator_->showGridSelection(); })
            : Subscription();
  }
}

void DataGrid::gridChanged() { coordinator_->reloadIfNeeded(); }

void DataGrid::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  const QEvent::Type type = event->type();
  if (type == QEvent::PaletteChange || type == QEvent::FontChange || type == QEvent::StyleChange) {
    coordinator_->restyle();
  }
}

// MARK: Coordinator

DataGrid::Coordinator::Coordinator(std::shared_ptr<Executor> executor, QObject* parent)
    : QAbstractTableModel(parent), executor(std::move(executor)), alive_(std::make_shared<Coordinator*>(this)) {}

DataGrid::Coordinator::~Coordinator() { *alive_ = nullptr; }

void DataGrid::Coordinator::update(const std::shared_ptr<GridState>& newGrid, DeletedTest test) {
  isDeleted = std::move(test);
  if (!grid || grid != newGrid) {
    grid = newGrid;
    rebuildColumns();
    version = -1;
  }
  reloadIfNeeded();
}

void DataGrid::Coordinator::rebuildColumns() {
  if (!tableView) return;
  // A header keeps its sections' widths and order across resets that keep their count: going
  // through no columns at all gives the new grid fresh columns.
  const std::shared_ptr<GridState> shown = std::move(grid);
  reset(SharedRows());
  longTexts_.clear();
  grid = shown;
  reset(grid ? grid->sharedRows() : SharedRows());
  sortColumn_ = -1;
  sortOrder_ = Qt::AscendingOrder;
  tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  if (!grid) return;
  const std::vector<ColumnInfo>& columns = grid->table().columns();
  resizedByUser_.assign(columns.size() + 1, false);
  setWidth(0, numberColumnWidth);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const bool memo = columns[i].kind == ColumnKind::memo;
    setWidth(static_cast<int>(i + 1),
             memo ? titleWidth(columns[i]) : columnWidth(grid->table(), static_cast<std::int64_t>(i)));
  }
  measureMemoColumns();
}

void DataGrid::Coordinator::setWidth(int logicalColumn, double width) {
  settingWidths_ = true;
  tableView->setColumnWidth(logicalColumn, static_cast<int>(std::lround(width)));
  settingWidths_ = false;
}

void DataGrid::Coordinator::columnResized(int logicalColumn) {
  if (settingWidths_ || logicalColumn < 0 || static_cast<std::size_t>(logicalColumn) >= resizedByUser_.size()) return;
  resizedByUser_[static_cast<std::size_t>(logicalColumn)] = true;
}

void DataGrid::Coordinator::measureMemoColumns() {
  std::vector<std::int64_t> memos;
  const std::vector<ColumnInfo>& columns = grid->table().columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].kind == ColumnKind::memo) memos.push_back(static_cast<std::int64_t>(i));
  }
  if (memos.empty() || !executor) return;
  std::shared_ptr<const RecordTable> table = grid->sharedTable();
  std::weak_ptr<Coordinator*> alive = alive_;
  std::weak_ptr<GridState> measured = grid;
  std::shared_ptr<Executor> runner = executor;
  executor->runInBackground([runner, alive, measured, table, memos] {
    std::vector<double> widths;
    for (std::int64_t column : memos) widths.push_back(columnWidth(*table, column));
    runner->postToMain([alive, measured, memos, widths] {
      const auto coordinator = alive.lock();
      if (!coordinator || !*coordinator || (*coordinator)->grid != measured.lock()) return;
      Coordinator& c = **coordinator;
      for (std::size_t i = 0; i < memos.size(); ++i) {
        const auto logical = static_cast<int>(memos[i] + 1);
        if (c.tableView && !c.resizedByUser_[static_cast<std::size_t>(logical)]) c.setWidth(logical, widths[i]);
      }
    });
  });
}

void DataGrid::Coordinator::reset(SharedRows newRows) {
  settingSelection = true;
  beginResetModel();
  rows = std::move(newRows);
  last_ = Decoded();
  endResetModel();
  settingSelection = false;
}

void DataGrid::Coordinator::reloadIfNeeded() {
  if (!grid || grid->version() == version) return;
  version = grid->version();
  reset(grid->sharedRows());
  applySelection();
}

std::optional<std::int64_t> DataGrid::Coordinator::record(int row) const {
  if (!rows || row < 0 || static_cast<std::size_t>(row) >= rows->size()) return std::nullopt;
  return (*rows)[static_cast<std::size_t>(row)];
}

void DataGrid::Coordinator::applySelection() {
  if (!tableView || !grid) return;
  settingSelection = true;
  QItemSelectionModel& selection = *tableView->selectionModel();
  std::optional<int> position;
  if (const auto& selected = grid->selection(); selected && rows) {
    const auto limit = rows->begin() + rowCount();
    const auto found = std::find(rows->begin(), limit, *selected);
    if (found != limit) position = static_cast<int>(found - rows->begin());
  }
  if (position) {
    // The current row follows the selection for the keyboard, without scrolling to it.
    const bool autoScroll = tableView->hasAutoScroll();
    tableView->setAutoScroll(false);
    const QModelIndex at = index(*position, 0);
    selection.setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    selection.select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tableView->setAutoScroll(autoScroll);
  } else {
    selection.clearSelection();
  }
  settingSelection = false;
}

void DataGrid::Coordinator::showGridSelection() {
  if (settingSelection || !tableView || !grid) return;
  const QModelIndexList selected = tableView->selectionModel()->selectedRows();
  const std::optional<std::int64_t> shown = selected.isEmpty() ? std::nullopt : record(selected.first().row());
  if (shown != grid->selection()) applySelection();
}

void DataGrid::Coordinator::selectionDidChange() {
  if (settingSelection || !tableView || !grid) return;
  const QModelIndexList selected = tableView->selectionModel()->selectedRows();
  const std::optional<std::int64_t> chosen = selected.isEmpty() ? std::nullopt : record(selected.first().row());
  if (chosen != grid->selection()) grid->setSelection(chosen);
}

void DataGrid::Coordinator::sortDidChange(int logicalColumn) {
  if (!grid || !tableView) return;
  QHeaderView& header = *tableView->horizontalHeader();
  const std::optional<std::int64_t> column = tableColumn(logicalColumn);
  if (!column) {
    // The header moved its indicator onto "#"; put back the one shown before.
    header.setSortIndicator(sortColumn_, sortOrder_);
    return;
  }
  // A first click sorts ascending, a second click on the same header descending.
  sortOrder_ =
      logicalColumn == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  sortColumn_ = logicalColumn;
  header.setSortIndicator(sortColumn_, sortOrder_);
  grid->setSort(GridSort{*column, sortOrder_ == Qt::AscendingOrder});
}

int DataGrid::Coordinator::rowHeight() const { return QFontMetrics(views::font(TextStyle::body)).height() + 4; }

int DataGrid::Coordinator::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !rows) return 0;
  const int height = tableView ? tableView->verticalHeader()->defaultSectionSize() : rowHeight();
  return static_cast<int>(std::min<std::size_t>(rows->size(), static_cast<std::size_t>(maximumRows(height))));
}

int DataGrid::Coordinator::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !grid) return 0;
  return static_cast<int>(grid->table().columns().size()) + 1;
}

Qt::ItemFlags DataGrid::Coordinator::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void DataGrid::Coordinator::makeStyles() {
  const QPalette palette = tableView ? tableView->palette() : QPalette();
  styles_.left = QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  styles_.right = QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  styles_.tertiary = QVariant::fromValue(color(Tint::tertiary, palette));
  styles_.secondary = QVariant::fromValue(color(Tint::secondary, palette));
  styles_.none = QVariant();
  styles_.textFont = QVariant::fromValue(views::font(TextStyle::body));
  styles_.numericFont = QVariant::fromValue(monospacedDigits(views::font(TextStyle::body)));
  styles_.numberFont = QVariant::fromValue(monospacedDigits(views::font(TextStyle::subheadline)));
}

void DataGrid::Coordinator::restyle() {
  makeStyles();
  last_ = Decoded();
  if (!tableView) return;
  tableView->verticalHeader()->setDefaultSectionSize(rowHeight());
  tableView->viewport()->update();
}

const DataGrid::Coordinator::Decoded& DataGrid::Coordinator::decode(const QModelIndex& index) const {
  if (last_.row == index.row() && last_.column == index.column()) return last_;
  last_ = Decoded();
  last_.row = index.row();
  last_.column = index.column();
  const std::optional<std::int64_t> at = record(index.row());
  if (!at || !grid) return last_;
  ++decodes_;
  const bool deleted = isDeleted && isDeleted(*at);
  const std::optional<std::int64_t> column = tableColumn(index.column());
  if (!column) {
    last_.text = QString::number(*at + 1);
    last_.alignment = &styles_.right;
    last_.font = &styles_.numberFont;
    last_.foreground = &styles_.tertiary;
    return last_;
  }
  const auto& columns = grid->table().columns();
  if (static_cast<std::size_t>(*column) >= columns.size()) return last_;
  last_.text = oneLineText(*at, *column);
  const bool numeric = isNumeric(columns[static_cast<std::size_t>(*column)].kind);
  last_.alignment = numeric ? &styles_.right : &styles_.left;
  last_.font = numeric ? &styles_.numericFont : &styles_.textFont;
  last_.foreground = isSecondaryKind(cell_.kind()) ? &styles_.secondary : deleted ? &styles_.tertiary : &styles_.none;
  return last_;
}

QVariant DataGrid::Coordinator::oneLineText(std::int64_t record, std::int64_t column) const {
  if (!longTexts_.empty()) {
    if (const auto kept = longTexts_.find({record, column}); kept != longTexts_.end()) {
      cell_.assignText(std::string_view());  // a text: the cell's colour stays the row's
      return kept->second;
    }
  }
  grid->table().cellInto(record, column, cell_);
  QVariant shown = QString::fromStdString(displayText(cell_, true));
  if (cell_.kind() == CellValue::Kind::text && cell_.string().size() > longTextBytes) {
    constexpr std::size_t keptTexts = 256;
    if (longTexts_.size() >= keptTexts) longTexts_.clear();
    longTexts_.emplace(CellKey{record, column}, shown);
  }
  return shown;
}

QVariant DataGrid::Coordinator::value(const Decoded& cell, int role) const {
  ++roles_;
  switch (role) {
    case Qt::DisplayRole: return cell.text;
    case Qt::TextAlignmentRole: return cell.alignment ? *cell.alignment : QVariant();
    case Qt::FontRole: return cell.font ? *cell.font : QVariant();
    case Qt::ForegroundRole: return cell.foreground ? *cell.foreground : QVariant();
    default: return {};
  }
}

QVariant DataGrid::Coordinator::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  return value(decode(index), role);
}

void DataGrid::Coordinator::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
  if (!index.isValid()) {
    for (QModelRoleData& data : roleDataSpan) data.clearData();
    return;
  }
  const Decoded& cell = decode(index);
  for (QModelRoleData& data : roleDataSpan) data.setData(value(cell, data.role()));
}

QVariant DataGrid::Coordinator::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || !grid) return {};
  const std::optional<std::int64_t> column = tableColumn(section);
  if (!column) {
    if (role == Qt::DisplayRole) return QString::fromLatin1(numberID);
    if (role == Qt::ToolTipRole) return QString::fromStdString(localized("The record’s number in the file"));
    return {};
  }
  const auto& columns = grid->table().columns();
  if (static_cast<std::size_t>(*column) >= columns.size()) return {};
  const ColumnInfo& info = columns[static_cast<std::size_t>(*column)];
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(info.name);
    case Qt::ToolTipRole: {
      const std::string tip = info.detail.empty() ? info.name : info.name + " (" + info.detail + ")";
      return plainToolTip(QString::fromStdString(tip));
    }
    case Qt::TextAlignmentRole: return isNumeric(info.kind) ? styles_.right : styles_.left;
    default: return {};
  }
}

}  // namespace vx::views
