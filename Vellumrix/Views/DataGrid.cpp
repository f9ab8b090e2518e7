/*
 * Shows a grid's records as a table whose row numbers are 64-bit and whose cells are decoded when
 * asked for. The coordinator turns row positions into records, decodes and styles cells and
 * carries selection and sorting between view and grid; the view keeps the first visible row,
 * paints and handles input. A new grid version resets the rows and then puts the selection back by
 * record, because a row's position may have changed. Flags mark changes made by the code itself,
 * so that signals from the header, the scroll bar and the selection do not feed back. Memo columns
 * are measured in the background and widened on the main thread.
 */
#include "Vellumrix/Views/DataGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <utility>

#include "TextKit/Text.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/DataGridAccessible.h"
#include "Vellumrix/Views/Look.h"

namespace vx::views {
namespace {

// Digits of one width keep numbers in columns. The desktop's sans fonts draw them so; where a
// font does not, its fixed-pitch sibling does.
QFont monospacedDigits(QFont font) {
  const QFontMetricsF metrics(font);
  // Compares digits 1 to 9 with 0; the first one of another width settles it. The replacement
  // keeps the point size, so the text stays about as large.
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
  // View column 0 holds the record numbers, so view column 3 shows table column 2.
  if (logicalColumn <= 0) return std::nullopt;
  return logicalColumn - 1;
}

void setUpHeader(QHeaderView& header) {
  header.setSectionsMovable(true);
  header.setSectionsClickable(true);
  header.setSortIndicatorShown(true);
  // No column is marked as sorted at first; -1 is the header's value for that.
  header.setSortIndicator(-1, Qt::AscendingOrder);
  header.setStretchLastSection(false);
  header.setSectionResizeMode(QHeaderView::Interactive);
  header.setMinimumSectionSize(DataGrid::minimumColumnWidth);
  header.setHighlightSections(false);
}

}  // namespace

// MARK: Column width rule

namespace {

// Estimates a width from a character count at 7.2 pixels each plus 14. Dates, date-times and
// booleans get a least count, so a date column needs at least 10 × 7.2 + 14 = 86. The result stays
// within 60 and 360: a boolean's 4 characters come to 42.8 and are raised to 60.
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
  // The title counts as two characters longer than it is: a name of 8 characters gives 10 × 7.2 +
  // 14 = 86.
  return widthOf(text::characterCount(column.name) + 2, column.kind);
}

double DataGrid::columnWidth(const RecordTable& table, std::int64_t column) {
  // 48 characters come to 48 × 7.2 + 14 = 359.6, which setWidth rounds to the upper limit of 360,
  // so counting further could not widen the column.
  constexpr std::size_t wideValue = 48;
  // at() throws for a column outside the table.
  const ColumnInfo& info = table.columns().at(static_cast<std::size_t>(column));
  std::size_t characters = text::characterCount(info.name) + 2;
  CellValue cell;
  // Just the first records are read, so the cost does not grow with the table; a wider value
  // further down is cut when painted.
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
    : QWidget(parent), coordinator_(new Coordinator(std::move(executor), this)) {
  tableView_ = new GridView(*coordinator_, this);
  // The view needs the coordinator in its constructor, so the way back is set afterwards.
  // makeStyles reads the view's palette and so has to come after this line.
  coordinator_->tableView = tableView_;
  coordinator_->makeStyles();
  tableView_->setRowHeight(coordinator_->rowHeight());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tableView_);

  QHeaderView& header = *tableView_->horizontalHeader();
  setUpHeader(header);
  connect(&header, &QHeaderView::sectionClicked, this, [this](int logical) { coordinator_->sortDidChange(logical); });
  connect(&header, &QHeaderView::sectionResized, this, [this](int logical) { coordinator_->columnResized(logical); });
  connect(tableView_, &GridView::selectionChanged, this, [this] { coordinator_->selectionDidChange(); });
}

DataGrid::~DataGrid() = default;

void DataGrid::setGrid(std::shared_ptr<GridState> grid, DeletedTest isDeleted) {
  // Compared before update(), which stores the new grid in the coordinator; afterwards the two
  // would be equal.
  const bool another = grid != coordinator_->grid;
  coordinator_->update(grid, std::move(isDeleted));
  if (another) {
    // The subscriptions belong to the grid and are renewed just when it changes. Without a grid an
    // empty subscription takes the place of the old one, so the former grid is no longer followed.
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
    // The cached colours, fonts and row height come from the palette, font and style, so a change
    // of any of these makes them stale.
    coordinator_->restyle();
  }
}

// MARK: Coordinator

DataGrid::Coordinator::Coordinator(std::shared_ptr<Executor> executor, QObject* parent)
    : QAbstractTableModel(parent), executor(std::move(executor)), alive_(std::make_shared<Coordinator*>(this)) {}

// Background work holds a weak reference to this cell and checks both that it exists and that it
// is not null before it touches the coordinator.
DataGrid::Coordinator::~Coordinator() { *alive_ = nullptr; }

void DataGrid::Coordinator::update(const std::shared_ptr<GridState>& newGrid, DeletedTest test) {
  isDeleted = std::move(test);
  if (!grid || grid != newGrid) {
    grid = newGrid;
    rebuildColumns();
    // Makes reloadIfNeeded see a difference, so the new grid's rows are loaded and its selection
    // applied.
    version = -1;
  }
  reloadIfNeeded();
}

void DataGrid::Coordinator::rebuildColumns() {
  if (!tableView) return;
  // A header keeps its sections' widths and order across resets that keep their count: going
  // through no columns at all gives the new grid fresh columns.
  const std::shared_ptr<GridState> shown = std::move(grid);
  // grid was moved from and is null here, so columnCount() answers 0 and the header drops its
  // sections.
  reset(SharedRows());
  // The kept texts are keyed by record and column alone, so those of the former grid would turn up
  // in this one.
  longTexts_.clear();
  grid = shown;
  reset(grid ? grid->sharedRows() : SharedRows());
  sortColumn_ = -1;
  sortOrder_ = Qt::AscendingOrder;
  tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  if (!grid) return;
  const std::vector<ColumnInfo>& columns = grid->table().columns();
  // One mark for each view column, the number column included. Set after the resets, so sizes
  // signalled during them do not count as the user's.
  resizedByUser_.assign(columns.size() + 1, false);
  setWidth(0, numberWidth());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // A memo column starts with the width of its title, so its values need not be read before the
    // table appears; measureMemoColumns sets the final width later.
    const bool memo = columns[i].kind == ColumnKind::memo;
    setWidth(static_cast<int>(i + 1),
             memo ? titleWidth(columns[i]) : columnWidth(grid->table(), static_cast<std::int64_t>(i)));
  }
  measureMemoColumns();
}

int DataGrid::Coordinator::numberWidth() const {
  // The record count is the highest number shown, so 12,345 records need room for five digits.
  const std::int64_t highest = grid ? grid->table().rowCount() : 0;
  const QFont font = styles_.numberFont.value<QFont>();
  // The widest digit in every place: no number of as many digits is wider.
  QChar widest = QLatin1Char('0');
  const QFontMetricsF exact(font);
  for (char digit = '1'; digit <= '9'; ++digit) {
    if (exact.horizontalAdvance(QLatin1Char(digit)) > exact.horizontalAdvance(widest)) widest = QLatin1Char(digit);
  }
  const QString number(QString::number(highest).size(), widest);
  // The larger of the whole-pixel and the rounded-up exact width is taken, so that rounding cannot
  // cost the number its last digit.
  const int text = std::max(QFontMetrics(font).horizontalAdvance(number),
                            static_cast<int>(std::ceil(exact.horizontalAdvance(number))));
  const int margin = tableView ? tableView->cellMargin() : 0;
  return std::max(numberColumnWidth, text + 2 * margin);
}

void DataGrid::Coordinator::setWidth(int logicalColumn, double width) {
  // The header reports this resize just like one by the user; the flag tells columnResized to
  // ignore it.
  settingWidths_ = true;
  tableView->setColumnWidth(logicalColumn, static_cast<int>(std::lround(width)));
  settingWidths_ = false;
}

void DataGrid::Coordinator::columnResized(int logicalColumn) {
  // The size check also covers signals that arrive before the marks are made.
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
  // The table is held by a shared pointer, so it outlives the background work even if the grid is
  // dropped. Coordinator and grid are held weakly, so the work does not keep them alive.
  std::shared_ptr<const RecordTable> table = grid->sharedTable();
  std::weak_ptr<Coordinator*> alive = alive_;
  std::weak_ptr<GridState> measured = grid;
  std::shared_ptr<Executor> runner = executor;
  executor->runInBackground([runner, alive, measured, table, memos] {
    std::vector<double> widths;
    for (std::int64_t column : memos) widths.push_back(columnWidth(*table, column));
    runner->postToMain([alive, measured, memos, widths] {
      const auto coordinator = alive.lock();
      // Checked on the main thread, just before use: the coordinator may be gone by now, or show
      // another grid whose columns have nothing to do with these widths.
      if (!coordinator || !*coordinator || (*coordinator)->grid != measured.lock()) return;
      Coordinator& c = **coordinator;
      for (std::size_t i = 0; i < memos.size(); ++i) {
        const auto logical = static_cast<int>(memos[i] + 1);
        // A column the user has resized in the meantime keeps that width.
        if (c.tableView && !c.resizedByUser_[static_cast<std::size_t>(logical)]) c.setWidth(logical, widths[i]);
      }
    });
  });
}

// Swaps in new rows and tells header and view. The selection is cleared on the way without
// reaching the grid, so a caller that wants it back must call applySelection afterwards.
void DataGrid::Coordinator::reset(SharedRows newRows) {
  settingSelection = true;
  beginResetModel();
  rows = std::move(newRows);
  // The last decoded cell is remembered by row position, and the same position may now hold
  // another record.
  last_ = Decoded();
  endResetModel();
  if (tableView) tableView->rowsReset();
  settingSelection = false;
}

void DataGrid::Coordinator::reloadIfNeeded() {
  // An unchanged version means the rows shown are current; a reset would needlessly drop the
  // selection and the decoded cell.
  if (!grid || grid->version() == version) return;
  version = grid->version();
  reset(grid->sharedRows());
  applySelection();
}

// Turns a row position into the record shown there; none for a position outside the rows or when
// there are no rows.
std::optional<std::int64_t> DataGrid::Coordinator::record(std::int64_t row) const {
  if (!rows || row < 0 || row >= rowCount64()) return std::nullopt;
  return (*rows)[static_cast<std::size_t>(row)];
}

// Finds the row of the grid's selected record and marks it in the view. With rows {2, 5, 9} and
// record 5 selected, the position is 1. A record that is not among the rows leaves the view
// without a selection, while the grid keeps its own.
void DataGrid::Coordinator::applySelection() {
  if (!tableView || !grid) return;
  settingSelection = true;
  std::optional<std::int64_t> position;
  if (const auto& selected = grid->selection(); selected && rows) {
    // Unsorted rows keep the records' order, so a search finds it without reading them all.
    const auto near = grid->sort() ? rows->end() : std::lower_bound(rows->begin(), rows->end(), *selected);
    const auto found =
        near != rows->end() && *near == *selected ? near : std::find(rows->begin(), rows->end(), *selected);
    if (found != rows->end()) position = found - rows->begin();
  }
  tableView->showSelection(position);
  settingSelection = false;
}

void DataGrid::Coordinator::showGridSelection() {
  if (settingSelection || !tableView || !grid) return;
  const std::optional<std::int64_t> selected = tableView->selectedRow();
  const std::optional<std::int64_t> shown = selected ? record(*selected) : std::nullopt;
  // When the change came from this view, both sides already name the same record and nothing is
  // done, which ends the round trip.
  if (shown != grid->selection()) applySelection();
}

void DataGrid::Coordinator::selectionDidChange() {
  if (settingSelection || !tableView || !grid) return;
  const std::optional<std::int64_t> selected = tableView->selectedRow();
  const std::optional<std::int64_t> chosen = selected ? record(*selected) : std::nullopt;
  // The grid stores records, not row positions, so a selection can survive sorting and filtering.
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
  // The indicator is set from the coordinator's own order, whatever direction the header gave it
  // on the click.
  sortColumn_ = logicalColumn;
  header.setSortIndicator(sortColumn_, sortOrder_);
  grid->setSort(GridSort{*column, sortOrder_ == Qt::AscendingOrder});
}

// One height for every row lets the view find a row by multiplying and dividing instead of adding
// up heights.
int DataGrid::Coordinator::rowHeight() const { return QFontMetrics(views::font(TextStyle::body)).height() + 4; }

int DataGrid::Coordinator::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Qt's model counts rows in an int, so the count is capped for it; the view itself uses the
  // 64-bit count.
  return static_cast<int>(std::min<std::int64_t>(rowCount64(), INT_MAX));
}

int DataGrid::Coordinator::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !grid) return 0;
  // One more than the table has, for the record number column.
  return static_cast<int>(grid->table().columns().size()) + 1;
}

Qt::ItemFlags DataGrid::Coordinator::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Wraps alignments, colours and fonts in variants once, so that painting hands out ready values
// instead of building them for each cell.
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
  // The remembered cell was decoded under the old look.
  last_ = Decoded();
  if (!tableView) return;
  tableView->setRowHeight(rowHeight());
  // The number column follows the new font unless the user has sized it; the other columns keep
  // their widths.
  if (grid && !resizedByUser_.empty() && !resizedByUser_[0]) setWidth(0, numberWidth());
  tableView->viewport()->update();
}

// Decodes one cell and remembers it, because text, font, alignment and colour are asked for one
// after another. The reference points at that single memory, so it holds just until another cell
// is asked for. A row or column outside the table gives an empty cell.
const DataGrid::Coordinator::Decoded& DataGrid::Coordinator::cell(std::int64_t row, int viewColumn) const {
  if (last_.row == row && last_.column == viewColumn) return last_;
  last_ = Decoded();
  last_.row = row;
  last_.column = viewColumn;
  const std::optional<std::int64_t> at = record(row);
  if (!at || !grid) return last_;
  ++decodes_;
  const bool deleted = isDeleted && isDeleted(*at);
  const std::optional<std::int64_t> column = tableColumn(viewColumn);
  if (!column) {
    // Records count from 0 and their numbers from 1, so record 0 shows as 1.
    last_.text = QString::number(*at + 1);
    last_.alignment = &styles_.right;
    last_.font = &styles_.numberFont;
    last_.foreground = &styles_.tertiary;
    return last_;
  }
  const auto& columns = grid->table().columns();
  if (static_cast<std::size_t>(*column) >= columns.size()) return last_;
  // Must run before the colour is chosen below: it also leaves the value read in cell_, whose kind
  // decides that colour.
  last_.text = oneLineText(*at, *column);
  const bool numeric = isNumeric(columns[static_cast<std::size_t>(*column)].kind);
  last_.alignment = numeric ? &styles_.right : &styles_.left;
  last_.font = numeric ? &styles_.numericFont : &styles_.textFont;
  // Binary and unreadable values are secondary even in a deleted record; otherwise a deleted
  // record is tertiary, and an ordinary one gets no colour of its own.
  last_.foreground = isSecondaryKind(cell_.kind()) ? &styles_.secondary : deleted ? &styles_.tertiary : &styles_.none;
  return last_;
}

QVariant DataGrid::Coordinator::oneLineText(std::int64_t record, std::int64_t column) const {
  if (!longTexts_.empty()) {
    // Keyed by record rather than by row, so a kept text is still found after sorting.
    if (const auto kept = longTexts_.find({record, column}); kept != longTexts_.end()) {
      cell_.assignText(std::string_view());  // a text: the cell's colour stays the row's
      return kept->second;
    }
  }
  grid->table().cellInto(record, column, cell_);
  QVariant shown = QString::fromStdString(displayText(cell_, true));
  // Texts above longTextBytes are kept, so that repainting does not read and convert them again.
  // When 256 are kept, all are dropped and the collection starts anew, which bounds the memory
  // without tracking their use.
  if (cell_.kind() == CellValue::Kind::text && cell_.string().size() > longTextBytes) {
    constexpr std::size_t keptTexts = 256;
    if (longTexts_.size() >= keptTexts) longTexts_.clear();
    longTexts_.emplace(CellKey{record, column}, shown);
  }
  return shown;
}

// Reads the cell afresh and not cut to one line, for copying. It uses a value of its own, so the
// remembered cell is left as it was.
QString DataGrid::Coordinator::wholeText(std::int64_t row, int viewColumn) const {
  const std::optional<std::int64_t> at = record(row);
  if (!at || !grid) return {};
  const std::optional<std::int64_t> column = tableColumn(viewColumn);
  if (!column) return QString::number(*at + 1);
  if (static_cast<std::size_t>(*column) >= grid->table().columns().size()) return {};
  return QString::fromStdString(displayText(grid->table().cell(*at, *column), false));
}

QVariant DataGrid::Coordinator::value(const Decoded& cell, int role) const {
  ++roles_;
  // The style pointers may be null, as in a cell outside the table; such a role gives an empty
  // variant, and the view falls back to its own look.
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
  return value(cell(index.row(), index.column()), role);
}

void DataGrid::Coordinator::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
  if (!index.isValid()) {
    // The caller may hand in a span that still holds another cell's values, so they are cleared
    // rather than left.
    for (QModelRoleData& data : roleDataSpan) data.clearData();
    return;
  }
  // One decoded cell answers all the roles asked for.
  const Decoded& decoded = cell(index.row(), index.column());
  for (QModelRoleData& data : roleDataSpan) data.setData(value(decoded, data.role()));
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

// MARK: Row arithmetic

namespace {

// a × b ÷ c without overflow, for a, b, c ≥ 0 and c > 0, rounded down or up.
std::int64_t scaled(std::int64_t a, std::int64_t b, std::int64_t c, bool up = false) {
  using Wide = unsigned __int128;
  // Two 63-bit factors need up to 126 bits. For 7 × 10 ÷ 4 the product is 70: rounded down gives
  // 17, and adding c - 1 = 3 first rounds up to 18.
  const Wide product = static_cast<Wide>(a) * static_cast<Wide>(b);
  return static_cast<std::int64_t>((product + (up ? static_cast<Wide>(c) - 1 : 0)) / static_cast<Wide>(c));
}

}  // namespace

int RowScroll::barPageStep() const {
  const std::int64_t last = lastFirstRow();
  // Up to barLimit one bar step is one row, so a page is the number of visible rows.
  if (last <= barLimit) return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(visible, 1), INT_MAX));
  // Beyond it the page shrinks with the bar's scale. Were barLimit 1,000 and the last first row
  // 5,000, 20 visible rows would be 4 steps. At least 1 stays, or paging would not move the bar.
  return static_cast<int>(std::max<std::int64_t>(1, scaled(std::max<std::int64_t>(visible, 1), barLimit, last)));
}

std::int64_t RowScroll::firstRowAt(int barValue) const {
  const std::int64_t last = lastFirstRow();
  const std::int64_t value = std::clamp<std::int64_t>(barValue, 0, barMaximum());
  if (last <= barLimit) return value;
  // Rounded up, so that the row's own position is the one it came from.
  return scaled(value, last, barLimit, true);
}

int RowScroll::barValueAt(std::int64_t firstRow) const {
  const std::int64_t last = lastFirstRow();
  const std::int64_t row = clamped(firstRow);
  if (last <= barLimit) return static_cast<int>(row);
  return static_cast<int>(scaled(row, barLimit, last));
}

// Gives the first row that brings a row into sight with the least movement. With 10 rows visible
// from row 20, row 25 changes nothing, row 15 becomes the first, and row 35 becomes the last in
// sight, with 35 - 10 + 1 = 26 as the first.
std::int64_t RowScroll::showing(std::int64_t row, std::int64_t firstRow) const {
  const std::int64_t shown = std::max<std::int64_t>(visible, 1);
  if (row < firstRow) return clamped(row);
  if (row >= firstRow + shown) return clamped(row - shown + 1);
  return clamped(firstRow);
}

// MARK: GridView

GridView::GridView(DataGrid::Coordinator& coordinator, QWidget* parent)
    : QAbstractScrollArea(parent), coordinator_(coordinator), header_(new QHeaderView(Qt::Horizontal, this)) {
  installGridAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setFocusProxy(this);
  setAccessibleName(QString::fromStdString(localized("Records")));
  header_->setModel(&coordinator_);
  header_->setFocusPolicy(Qt::NoFocus);
  verticalScrollBar()->setSingleStep(1);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // When the code moves the bar, firstRow_ is already exact. In a long table one bar value
    // stands for several rows, so converting it back would lose the row.
    if (settingBar_) return;
    firstRow_ = scroll().firstRowAt(value);
    viewport()->update();
  });
  connect(header_, &QHeaderView::sectionResized, this, [this] {
    // A wider or narrower column changes the total width, and with it the horizontal range; moving
    // a column, below, does not.
    updateGeometries();
    viewport()->update();
  });
  connect(header_, &QHeaderView::sectionMoved, this, [this] { viewport()->update(); });
  connect(header_, &QHeaderView::sectionCountChanged, this, [this] { updateGeometries(); });
  connect(header_, &QHeaderView::geometriesChanged, this, [this] { updateGeometries(); });
  updateGeometries();
}

QAbstractItemModel* GridView::model() const { return &coordinator_; }

std::int64_t GridView::rowCount() const { return coordinator_.rowCount64(); }

void GridView::setRowHeight(int height) {
  // scroll() and rowAt() divide by the height, so it must not be 0.
  rowHeight_ = std::max(1, height);
  updateGeometries();
  viewport()->update();
}

int GridView::columnWidth(int logicalColumn) const { return header_->sectionSize(logicalColumn); }

void GridView::setColumnWidth(int logicalColumn, int width) { header_->resizeSection(logicalColumn, width); }

// Counts whole rows only, so a row cut off at the bottom is not taken as visible; a view lower
// than one row still counts one.
RowScroll GridView::scroll() const { return RowScroll{rowCount(), std::max(1, viewport()->height() / rowHeight_)}; }

void GridView::setFirstVisibleRow(std::int64_t row) {
  const RowScroll at = scroll();
  // firstRow_ is the exact position and the bar merely follows it, which allows steps of one row
  // even where the bar is too coarse for them.
  firstRow_ = at.clamped(row);
  settingBar_ = true;
  verticalScrollBar()->setValue(at.barValueAt(firstRow_));
  settingBar_ = false;
  viewport()->update();
}

void GridView::scrollTo(std::int64_t row, int logicalColumn) {
  if (row >= 0 && row < rowCount()) setFirstVisibleRow(scroll().showing(row, firstRow_));
  if (logicalColumn < 0 || logicalColumn >= header_->count()) return;
  const int left = header_->sectionPosition(logicalColumn);
  const int right = left + header_->sectionSize(logicalColumn);
  QScrollBar& bar = *horizontalScrollBar();
  if (left < bar.value()) {
    bar.setValue(left);
  } else if (right > bar.value() + viewport()->width()) {
    // Brings the right edge into sight, but never past the left one. In a viewport 400 wide, a
    // column from 300 to 500 scrolls to 100; one from 300 to 900 scrolls to 300 and shows its
    // start.
    bar.setValue(std::min(left, right - viewport()->width()));
  }
}

QRect GridView::visualRect(std::int64_t row, int logicalColumn) const {
  if (row < 0 || row >= rowCount() || row < firstRow_ || logicalColumn < 0 || logicalColumn >= header_->count()) {
    return {};
  }
  const std::int64_t y = (row - firstRow_) * rowHeight_;
  // Compared in 64 bits: the distance to a far row may not fit the int it is turned into below.
  if (y > viewport()->height()) return {};
  return {header_->sectionViewportPosition(logicalColumn), static_cast<int>(y), header_->sectionSize(logicalColumn),
          rowHeight_};
}

std::int64_t GridView::rowAt(int y) const {
  const std::int64_t row = RowScroll::rowAt(firstRow_, y, rowHeight_);
  // Below the last row there is space but no row, so the answer there is -1.
  return row >= 0 && row < rowCount() ? row : -1;
}

int GridView::logicalColumnAt(int x) const { return header_->logicalIndexAt(x); }

void GridView::chooseRow(std::optional<std::int64_t> row) {
  if (row) {
    moveTo(*row, -1);
  } else {
    select(std::nullopt);
  }
}

void GridView::showSelection(std::optional<std::int64_t> row) {
  // Shows a selection that the grid already has, so selectionChanged is not emitted and the rows
  // do not scroll. Without a row the current row stays, so the keyboard goes on from there.
  const std::optional<std::int64_t> before = std::exchange(selected_, row);
  if (row) currentRow_ = *row;
  // After the change: a reader asks the cells for their state at once.
  announceGridSelection(*this, before, row);
  viewport()->update();
}

void GridView::rowsReset() {
  if (QAccessible::isActive()) {
    QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
  }
  // Row positions mean something else after a reset, so the selection goes; the coordinator looks
  // up its new position. The current row is a mere position and stays as long as it exists.
  selected_.reset();
  if (currentRow_ >= rowCount()) currentRow_ = -1;
  updateGeometries();
  setFirstVisibleRow(firstRow_);
}

void GridView::select(std::optional<std::int64_t> row) {
  if (row == selected_) return;
  // The old selection is taken out before the call, so selected_ is already the new one when
  // readers are told.
  announceGridSelection(*this, std::exchange(selected_, row), row);
  viewport()->update();
  emit selectionChanged();
}

// The shared path of mouse and keyboard: it moves the current cell, scrolls it into sight, selects
// its row and reports the focus. The row is cut to the table, so callers may step past either end;
// column -1 keeps the current column.
void GridView::moveTo(std::int64_t row, int logicalColumn) {
  const std::int64_t count = rowCount();
  if (count == 0) return;
  currentRow_ = std::clamp<std::int64_t>(row, 0, count - 1);
  if (logicalColumn >= 0) currentColumn_ = logicalColumn;
  scrollTo(currentRow_, currentColumn_);
  select(currentRow_);
  notifyFocus();
}

// Steps in the order on screen, which differs from the logical one once the user has moved
// columns. A step of a whole column count ends at the first or last column, which Home and End
// rely on.
int GridView::columnBeside(int step) const {
  const int count = header_->count();
  if (count == 0) return -1;
  int visual = header_->visualIndex(currentColumn_);
  if (visual < 0) visual = 0;
  const int target = std::clamp(visual + step, 0, count - 1);
  return header_->logicalIndex(target);
}

void GridView::updateGeometries() {
  const int headerHeight = header_->isHidden() ? 0 : header_->sizeHint().height();
  // The margin makes room above the viewport, and the header is laid into it; that is why the
  // viewport's geometry is read after this line.
  setViewportMargins(0, headerHeight, 0, 0);
  const QRect area = viewport()->geometry();
  header_->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);

  QScrollBar& across = *horizontalScrollBar();
  // Columns 1,000 wide in a viewport of 400 can scroll from 0 to 600; columns that fit leave
  // nothing to scroll.
  across.setRange(0, std::max(0, header_->length() - area.width()));
  across.setPageStep(area.width());
  across.setSingleStep(20);
  header_->setOffset(across.value());

  const RowScroll at = scroll();
  firstRow_ = at.clamped(firstRow_);
  // A new range may force the bar to another value and signal it; without the flag that would
  // overwrite firstRow_ before the value is set below.
  settingBar_ = true;
  QScrollBar& down = *verticalScrollBar();
  down.setRange(0, at.barMaximum());
  down.setPageStep(at.barPageStep());
  down.setValue(at.barValueAt(firstRow_));
  settingBar_ = false;
}

void GridView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateGeometries();
}

void GridView::scrollContentsBy(int dx, int) {
  if (dx != 0) header_->setOffset(horizontalScrollBar()->value());
  // Everything is repainted instead of shifted, since the vertical bar counts in rows or coarser
  // steps, not in pixels.
  viewport()->update();
}

void GridView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // Another font or style gives the header another height.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateGeometries();
}

void GridView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The selection's colours and the focus frame depend on the focus, so gaining or losing it
  // repaints.
  viewport()->update();
  announceGridFocusAfterFocusIn(*this);
}

void GridView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

int GridView::cellMargin() const { return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1; }

QString GridView::fitted(const QString& text, const QFontMetrics& metrics, int room) {
  // No cell is wide enough for more; a memo's first line may hold megabytes.
  constexpr qsizetype longestShown = 1024;
  return metrics.elidedText(text.left(longestShown), Qt::ElideRight, room);
}

// Gives the text as paintCell draws it, cut by the same font, margins and column width.
QString GridView::shownText(std::int64_t row, int logicalColumn) const {
  if (row < 0 || row >= rowCount() || logicalColumn < 0 || logicalColumn >= header_->count()) return {};
  const DataGrid::Coordinator::Decoded& cell = coordinator_.cell(row, logicalColumn);
  const QVariant font = coordinator_.value(cell, Qt::FontRole);
  return fitted(coordinator_.value(cell, Qt::DisplayRole).toString(),
                QFontMetrics(font.isValid() ? font.value<QFont>() : this->font()),
                header_->sectionSize(logicalColumn) - 2 * cellMargin());
}

void GridView::copyCurrentCell() const {
  // Before the first choice the current row is -1, and then the clipboard is left as it is.
  if (currentRow_ < 0 || currentRow_ >= rowCount() || currentColumn_ < 0 || currentColumn_ >= header_->count()) return;
  QGuiApplication::clipboard()->setText(coordinator_.wholeText(currentRow_, currentColumn_));
}

void GridView::paintCell(QPainter& painter, const CellLook& look, QStyleOptionViewItem& option, std::int64_t row,
                         int logical) {
  const DataGrid::Coordinator::Decoded& cell = coordinator_.cell(row, logical);
  // Drawn as the style draws an item view's text, without laying each cell out twice over.
  const QVariant font = coordinator_.value(cell, Qt::FontRole);
  painter.setFont(font.isValid() ? font.value<QFont>() : this->font());
  const QRect box = option.rect.adjusted(look.margin, 0, -look.margin, 0);
  const QString shown =
      fitted(coordinator_.value(cell, Qt::DisplayRole).toString(), painter.fontMetrics(), box.width());
  const QVariant alignment = coordinator_.value(cell, Qt::TextAlignmentRole);
  const bool right = alignment.isValid() && alignment.value<Qt::Alignment>().testFlag(Qt::AlignRight);
  const QVariant foreground = coordinator_.value(cell, Qt::ForegroundRole);
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const QColor own = foreground.isValid() ? foreground.value<QColor>() : look.text;
  // The selection's ink replaces the cell's own colour just while the selection is not muted; a
  // muted one leaves secondary and tertiary texts recognisable.
  painter.setPen(selected && !look.selection.muted ? look.selection.ink : own);
  // Placed in fractions of a pixel, as a text layout places it.
  const QFontMetricsF exact(painter.font());
  // QRect's right() is the last pixel inside, so the edge is one further. The exact width then
  // ends numbers at the same place in each row.
  const qreal x = right ? box.right() + 1 - exact.horizontalAdvance(shown) : box.left();
  // drawText wants the baseline. In a box 20 high, a font of height 16 and ascent 12 gets (20 -
  // 16) / 2 + 12 = 14 below the top.
  const qreal y = box.top() + (box.height() - static_cast<int>(exact.height())) / 2 + exact.ascent();
  painter.drawText(QPointF(x, y), shown);

  // Lines only between columns.
  painter.setPen(look.line);
  painter.drawLine(option.rect.topRight(), option.rect.bottomRight());
  if (look.focused && row == currentRow_ && logical == currentColumn_) {
    paintFocusFrame(painter, option.rect, selected ? look.frameOnSelection : look.frameOnRow);
  }
}

// Inside the rectangle, so that no neighbour paints over it.
void GridView::paintFocusFrame(QPainter& painter, const QRect& rect, const QColor& color) {
  painter.save();
  painter.setPen(QPen(color, focusFrameWidth));
  painter.setBrush(Qt::NoBrush);
  // A pen is centred on its line, so half its width inwards keeps the whole stroke within the
  // rectangle.
  const qreal inset = focusFrameWidth / 2.0;
  painter.drawRect(QRectF(rect).adjusted(inset, inset, -inset, -inset));
  painter.restore();
}

void GridView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  QStyleOptionViewItem option;
  option.initFrom(this);
  option.widget = this;
  option.showDecorationSelected = true;
  // The view draws its own focus frame, so the style must not take part in it.
  option.state &= ~QStyle::State_HasFocus;
  QPalette::ColorGroup group = option.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !option.state.testFlag(QStyle::State_Active)) group = QPalette::Inactive;
  const QPalette& palette = option.palette;
  const bool focused = hasFocus();
  const CellLook look{cellMargin(),
                      palette.color(group, QPalette::Text),
                      color(Tint::tertiary, palette, 0.5),
                      selectionLook(palette, focused),
                      focused,
                      focusFrameColor(palette, {palette.color(QPalette::Active, QPalette::Highlight)}),
                      focusFrameColor(palette, {palette.color(QPalette::Active, QPalette::Base),
                                                palette.color(QPalette::Active, QPalette::AlternateBase)})};
  paintRows(painter, look, option, area);
  // With the focus and no current cell in sight, the whole view shows it has the focus.
  if (look.focused && !visualRect(currentRow_, currentColumn_).intersects(viewport()->rect())) {
    paintFocusFrame(painter, viewport()->rect(), look.frameOnRow);
  }
}

void GridView::paintRows(QPainter& painter, const CellLook& look, QStyleOptionViewItem& option, const QRect& area) {
  const std::int64_t count = rowCount();
  const int columns = header_->count();
  if (count == 0 || columns == 0) return;
  const QStyle::State base = option.state;

  // Columns are walked in screen order, and only those the area touches. Right of the last column
  // the header answers -1, which is taken as the last column.
  const int firstVisual = std::max(0, header_->visualIndexAt(area.left()));
  int lastVisual = header_->visualIndexAt(area.right());
  if (lastVisual < 0) lastVisual = columns - 1;
  // With rows 20 high and an area from y 45 to 99, painting starts at the third visible row (45 /
  // 20 = 2) and ends with the fifth (99 / 20 + 1 = 5, exclusive).
  const int rowsDown = area.bottom() / rowHeight_ + 1;
  const std::int64_t end = std::min<std::int64_t>(count, firstRow_ + rowsDown);
  for (std::int64_t row = firstRow_ + std::max(0, area.top() / rowHeight_); row < end; ++row) {
    const int y = static_cast<int>(row - firstRow_) * rowHeight_;
    const bool selected = selected_ == row;
    // The style draws the selection in the focus's colours; without the focus it is muted here.
    const bool styleSelects = selected && look.focused;
    // The option is shared by all rows, so the previous row's selected state has to be taken off
    // first.
    option.state = base;
    if (styleSelects) option.state |= QStyle::State_Selected;
    // Taken from the row's position in the table, not on screen, so the stripes travel with the
    // rows.
    option.features = row % 2 == 1 ? QStyleOptionViewItem::Alternate : QStyleOptionViewItem::None;
    // The row's background once, under the columns in sight.
    const int left = header_->sectionViewportPosition(header_->logicalIndex(firstVisual));
    const int lastLogical = header_->logicalIndex(lastVisual);
    option.rect = QRect(
        left, y, header_->sectionViewportPosition(lastLogical) + header_->sectionSize(lastLogical) - left, rowHeight_);
    if (option.features || styleSelects) style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
    if (selected && !styleSelects) painter.fillRect(option.rect, look.selection.fill);
    // Set after the background is drawn, so that the style does not paint its own selection there,
    // yet paintCell knows that the row is selected.
    if (selected) option.state |= QStyle::State_Selected;
    for (int visual = firstVisual; visual <= lastVisual; ++visual) {
      const int logical = header_->logicalIndex(visual);
      if (logical < 0 || header_->isSectionHidden(logical)) continue;
      option.rect = QRect(header_->sectionViewportPosition(logical), y, header_->sectionSize(logical), rowHeight_);
      if (styleSelects) style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &painter, this);
      paintCell(painter, look, option, row, logical);
    }
  }
}

void GridView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  const QPoint at = event->position().toPoint();
  const std::int64_t row = rowAt(at.y());
  const int logical = logicalColumnAt(at.x());
  if (row < 0 || logical < 0) return;
  // Control on the selected row takes the selection away but still makes the clicked cell current,
  // so the keyboard goes on from it.
  if (event->modifiers().testFlag(Qt::ControlModifier) && selected_ == row) {
    currentRow_ = row;
    currentColumn_ = logical;
    select(std::nullopt);
    return;
  }
  moveTo(row, logical);
}

// A quick second click on another row selects that row.
void GridView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void GridView::mouseMoveEvent(QMouseEvent* event) {
  if (!event->buttons().testFlag(Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  const std::int64_t count = rowCount();
  if (count == 0) return;
  // Dragging past the top or the bottom edge carries the selection, and the rows, along.
  const std::int64_t row = std::clamp<std::int64_t>(RowScroll::rowAt(firstRow_, at.y(), rowHeight_), 0, count - 1);
  const int logical = logicalColumnAt(at.x());
  // Nothing happens while the pointer stays on the current row, so a sideways drag does not change
  // the column. Beside the last column the current one is kept.
  if (row != currentRow_) moveTo(row, logical >= 0 ? logical : currentColumn_);
}

void GridView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copyCurrentCell();
    event->accept();
    return;
  }
  const bool control = event->modifiers().testFlag(Qt::ControlModifier);
  const std::int64_t page = scroll().visible;
  // Without a current row the keys start from the rows in sight. With row 50 at the top, row is
  // 49, so Down goes to 50; Up is given the top row directly.
  const std::int64_t row = currentRow_ < 0 ? firstRow_ - 1 : currentRow_;
  const std::int64_t last = rowCount() - 1;
  switch (event->key()) {
    case Qt::Key_Up: moveTo(currentRow_ < 0 ? firstRow_ : row - 1, -1); break;
    case Qt::Key_Down: moveTo(row + 1, -1); break;
    case Qt::Key_PageUp: moveTo(std::max<std::int64_t>(0, row - page), -1); break;
    case Qt::Key_PageDown: moveTo(std::min(last, std::max<std::int64_t>(0, row) + page), -1); break;
    case Qt::Key_Left: moveTo(std::max<std::int64_t>(0, row), columnBeside(-1)); break;
    case Qt::Key_Right: moveTo(std::max<std::int64_t>(0, row), columnBeside(1)); break;
    // Home and End go to the row's first and last column; with Control, to the first and last row.
    case Qt::Key_Home: moveTo(control ? 0 : std::max<std::int64_t>(0, row), columnBeside(-header_->count())); break;
    case Qt::Key_End: moveTo(control ? last : std::max<std::int64_t>(0, row), columnBeside(header_->count())); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void GridView::wheelEvent(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  if (angle.x() != 0 && angle.y() == 0) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  // Whole rows per notch as the desktop sets them; a touchpad's small steps add up.
  wheelRemainder_ += angle.y() * QApplication::wheelScrollLines();
  const int rows = wheelRemainder_ / 120;
  wheelRemainder_ -= rows * 120;
  // A positive angle means scrolling up, towards smaller rows; setFirstVisibleRow stops at both
  // ends.
  if (rows != 0) setFirstVisibleRow(firstRow_ - rows);
  event->accept();
}

void GridView::notifyFocus() { announceGridFocus(*this); }

}  // namespace vx::views
