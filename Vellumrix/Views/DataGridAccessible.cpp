#include "Vellumrix/Views/DataGridAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QPointer>
#include <algorithm>
#include <climits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Views/DataGrid.h"

namespace vx::views {
namespace {

int headerCellCount(const GridView& view) {
  const QHeaderView& header = *view.horizontalHeader();
  return header.isHidden() ? 0 : header.count();
}

QString headerText(const GridView& view, int visualColumn) {
  const int logical = view.horizontalHeader()->logicalIndex(visualColumn);
  return view.model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
}

// The rows in sight, the last one partly shown included.
struct Sight {
  std::int64_t first = 0;
  std::int64_t count = 0;
  bool contains(std::int64_t row) const { return row >= first && row < first + count; }
};

Sight sight(const GridView& view) {
  const std::int64_t first = view.firstVisibleRow();
  const std::int64_t fits = (view.viewport()->height() + view.rowHeight() - 1) / view.rowHeight();
  return {first, std::clamp<std::int64_t>(view.rowCount() - first, 0, fits)};
}

// The place of a cell among the table's children, which are the header's cells and then the
// cells in sight; -1 for a cell out of sight.
int childIndex(const GridView& view, std::int64_t row, int visualColumn) {
  const Sight shown = sight(view);
  if (!shown.contains(row) || visualColumn < 0) return -1;
  return headerCellCount(view) + static_cast<int>(row - shown.first) * view.horizontalHeader()->count() + visualColumn;
}

class GridAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit GridAccessible(GridView* view) : QAccessibleWidget(view, QAccessible::Table) {}
  ~GridAccessible() override {
    dropCells();
    dropHeaderCells(0);
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  GridView& view() const { return *static_cast<GridView*>(widget()); }
  int logical(int column) const { return view().horizontalHeader()->logicalIndex(column); }

  // Only the rows in sight are children: a reader asking for every child would otherwise make
  // a cell for each of millions of records. The others are reached through cellAt; the bridge
  // tells readers a table manages its descendants.
  int childCount() const override {
    return headerCellCount(view()) + static_cast<int>(sight(view()).count) * columnCount();
  }
  QAccessibleInterface* child(int index) const override {
    const int columns = columnCount();
    const int headers = headerCellCount(view());
    if (index < 0 || columns == 0) return nullptr;
    if (index < headers) return headerCell(index);
    index -= headers;
    const Sight shown = sight(view());
    if (index / columns >= shown.count) return nullptr;
    return cellAt(static_cast<int>(shown.first + index / columns), index % columns);
  }
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override {
    const QHeaderView& header = *view().horizontalHeader();
    const QPoint inHeader = header.viewport()->mapFromGlobal(QPoint(x, y));
    if (!header.isHidden() && header.viewport()->rect().contains(inHeader)) {
      const int column = header.visualIndexAt(inHeader.x());
      return column < 0 ? nullptr : headerCell(column);
    }
    const QPoint at = view().viewport()->mapFromGlobal(QPoint(x, y));
    const std::int64_t row = view().rowAt(at.y());
    const int column = header.visualIndexAt(at.x());
    if (row < 0 || row > INT_MAX || column < 0) return nullptr;
    return cellAt(static_cast<int>(row), column);
  }
  QAccessibleInterface* focusChild() const override {
    const std::int64_t row = view().currentRow();
    if (!view().hasFocus() || row < 0 || row > INT_MAX) return nullptr;
    return cellAt(static_cast<int>(row), std::max(0, view().horizontalHeader()->visualIndex(view().currentColumn())));
  }

  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  // The header's cell over a column, by its place on screen.
  QAccessibleInterface* headerCell(int column) const;
  int columnCount() const override { return view().horizontalHeader()->count(); }
  int rowCount() const override { return static_cast<int>(std::min<std::int64_t>(view().rowCount(), INT_MAX)); }
  QString columnDescription(int column) const override { return headerText(view(), column); }
  QString rowDescription(int) const override { return {}; }
  int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
  QList<QAccessibleInterface*> selectedCells() const override {
    letGoWhenFull();
    QList<QAccessibleInterface*> cells;
    for (const int row : selectedRows()) {
      for (int column = 0; column < columnCount(); ++column) cells.append(madeCell(row, column));
    }
    return cells;
  }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    const std::optional<std::int64_t> row = view().selectedRow();
    if (!row || *row > INT_MAX) return {};
    return {static_cast<int>(*row)};
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override { return view().selectedRow() == row; }
  bool selectRow(int row) override {
    if (row < 0 || row >= rowCount()) return false;
    view().chooseRow(row);
    return true;
  }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int row) override {
    if (!isRowSelected(row)) return false;
    view().chooseRow(std::nullopt);
    return true;
  }
  bool unselectColumn(int) override { return false; }
  // A header cell reads its column afresh each time: one a reader holds, say to sort again,
  // outlives the rows it sorted.
  void modelChange(QAccessibleTableModelChangeEvent*) override {
    dropCells();
    dropHeaderCells(headerCellCount(view()));
  }

 private:
  void dropCells() {
    for (const auto& [key, cell] : cells_) QAccessible::deleteAccessibleInterface(cell.id);
    cells_.clear();
  }
  // A reader walking a long table leaves no trail of cells behind. Called only as a call begins:
  // cells handed out earlier in the same call stay alive until it returns.
  void letGoWhenFull() const {
    constexpr std::size_t keptCells = 4096;
    const Sight shown = sight(view());
    // The cells in sight are kept, so on a wide table they alone may pass the limit.
    const auto inSight = static_cast<std::size_t>(shown.count) * static_cast<std::size_t>(columnCount());
    if (cells_.size() < keptCells + inSight) return;
    std::erase_if(cells_, [&](const auto& entry) {
      if (shown.contains(entry.second.row)) return false;
      QAccessible::deleteAccessibleInterface(entry.second.id);
      return true;
    });
  }
  // The cell at a row and column, made when first asked for; never lets another go.
  QAccessibleInterface* madeCell(int row, int column) const;
  // Those of the columns from `first` on.
  void dropHeaderCells(int first) {
    const auto kept = std::min(headerCells_.size(), static_cast<std::size_t>(first));
    for (auto id = headerCells_.begin() + static_cast<std::ptrdiff_t>(kept); id != headerCells_.end(); ++id) {
      if (*id != 0) QAccessible::deleteAccessibleInterface(*id);
    }
    headerCells_.resize(kept);
  }

  struct Made {
    std::int64_t row;
    QAccessible::Id id;
  };
  // By row × columns + column.
  mutable std::unordered_map<std::int64_t, Made> cells_;
  // By column; 0 where none was asked for yet.
  mutable std::vector<QAccessible::Id> headerCells_;
};

// A header cell or a cell: a leaf of the grid's table, made on demand, not a widget of its own.
class GridLeafAccessible : public QAccessibleInterface {
 public:
  explicit GridLeafAccessible(GridView* view) : view_(view) {}

  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  // Invalid once its row or column is gone; else as the leaf says, offscreen when scrolled away.
  QAccessible::State state() const final {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    validState(state);
    if (!inSight()) state.invisible = state.offscreen = true;
    return state;
  }

 protected:
  virtual void validState(QAccessible::State&) const {}
  virtual bool inSight() const { return !rect().isEmpty(); }

  QPointer<GridView> view_;
};

// One section of the header, as the header shows it. A reader asks the first row's cell for a
// column's header; while there are no rows the header cell stands in for it. A field's header
// sorts when pressed, as a click on it does; the number column's never sorts and offers nothing.
class GridHeaderCellAccessible final : public GridLeafAccessible,
                                       public QAccessibleTableCellInterface,
                                       public QAccessibleActionInterface {
 public:
  GridHeaderCellAccessible(GridView* view, int column) : GridLeafAccessible(view), column_(column) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    const bool standsIn = view_ && view_->rowCount() == 0;
    if (standsIn && type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    if (sorts() && type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  QStringList actionNames() const override { return sorts() ? QStringList{pressAction()} : QStringList(); }
  void doAction(const QString& name) override {
    if (name != pressAction() || !sorts()) return;
    static_cast<DataGrid::Coordinator*>(view_->model())->sortDidChange(logicalColumn());
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  bool isSelected() const override { return false; }
  int columnExtent() const override { return 1; }
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    return {const_cast<GridHeaderCellAccessible*>(this)};
  }
  int columnIndex() const override { return column_; }
  int rowExtent() const override { return 1; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  // Above the first row.
  int rowIndex() const override { return -1; }
  QAccessibleInterface* table() const override { return parent(); }

  bool isValid() const override { return view_ && column_ < headerCellCount(*view_); }
  QString text(QAccessible::Text kind) const override {
    if (!isValid() || kind != QAccessible::Name) return {};
    return headerText(*view_, column_);
  }
  QRect rect() const override {
    if (!isValid()) return {};
    const QHeaderView& header = *view_->horizontalHeader();
    const int logical = logicalColumn();
    const QRect section(header.sectionViewportPosition(logical), 0, header.sectionSize(logical), header.height());
    const QRect shown = section.intersected(header.viewport()->rect());
    return shown.isEmpty() ? QRect() : QRect(header.viewport()->mapToGlobal(shown.topLeft()), shown.size());
  }
  QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

  int column() const { return column_; }

 private:
  int logicalColumn() const { return view_->horizontalHeader()->logicalIndex(column_); }
  bool sorts() const { return isValid() && logicalColumn() > 0; }

  int column_;
};

class GridCellAccessible final : public GridLeafAccessible, public QAccessibleTableCellInterface {
 public:
  GridCellAccessible(GridView* view, int row, int column) : GridLeafAccessible(view), row_(row), column_(column) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }
  bool isValid() const override {
    return view_ && row_ < view_->rowCount() && column_ < view_->horizontalHeader()->count();
  }
  QString text(QAccessible::Text kind) const override {
    if (!isValid()) return {};
    auto& coordinator = *static_cast<DataGrid::Coordinator*>(view_->model());
    // The grid tells a deleted record by its colour alone.
    if (kind == QAccessible::Description) {
      const std::optional<std::int64_t> record = coordinator.record(row_);
      const bool deleted = record && coordinator.isDeleted && coordinator.isDeleted(*record);
      return deleted ? QString::fromStdString(localized("Deleted")) : QString();
    }
    if (kind != QAccessible::Name && kind != QAccessible::Value) return {};
    const int logical = view_->horizontalHeader()->logicalIndex(column_);
    return coordinator.value(coordinator.cell(row_, logical), Qt::DisplayRole).toString();
  }
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect shown = visualRect();
    return shown.isEmpty() ? QRect() : QRect(view_->viewport()->mapToGlobal(shown.topLeft()), shown.size());
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }

  bool isSelected() const override { return view_ && view_->selectedRow() == row_; }
  int columnExtent() const override { return 1; }
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    auto* table = view_ ? dynamic_cast<GridAccessible*>(parent()) : nullptr;
    QAccessibleInterface* header = table && isValid() ? table->headerCell(column_) : nullptr;
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
  }
  int columnIndex() const override { return column_; }
  int rowExtent() const override { return 1; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int rowIndex() const override { return row_; }
  QAccessibleInterface* table() const override { return parent(); }

 protected:
  void validState(QAccessible::State& state) const override {
    state.selectable = state.focusable = true;
    state.selected = isSelected();
    state.focused = view_->hasFocus() && view_->currentRow() == row_ &&
                    view_->horizontalHeader()->visualIndex(view_->currentColumn()) == column_;
  }
  // Scrolled away sideways too.
  bool inSight() const override { return visualRect().intersects(view_->viewport()->rect()); }

 private:
  QRect visualRect() const { return view_->visualRect(row_, view_->horizontalHeader()->logicalIndex(column_)); }

  int row_;
  int column_;
};

QAccessibleInterface* GridAccessible::cellAt(int row, int column) const {
  letGoWhenFull();
  return madeCell(row, column);
}

QAccessibleInterface* GridAccessible::madeCell(int row, int column) const {
  const int columns = columnCount();
  if (row == 0 && rowCount() == 0) return headerCell(column);
  if (row < 0 || row >= rowCount() || column < 0 || column >= columns) return nullptr;
  const std::int64_t key = static_cast<std::int64_t>(row) * columns + column;
  if (const auto known = cells_.find(key); known != cells_.end())
    return QAccessible::accessibleInterface(known->second.id);
  auto* cell = new GridCellAccessible(&view(), row, column);
  cells_.emplace(key, Made{row, QAccessible::registerAccessibleInterface(cell)});
  return cell;
}

QAccessibleInterface* GridAccessible::headerCell(int column) const {
  if (column < 0 || column >= headerCellCount(view())) return nullptr;
  if (headerCells_.size() <= static_cast<std::size_t>(column))
    headerCells_.resize(static_cast<std::size_t>(column) + 1);
  QAccessible::Id& id = headerCells_[static_cast<std::size_t>(column)];
  if (id == 0) id = QAccessible::registerAccessibleInterface(new GridHeaderCellAccessible(&view(), column));
  return QAccessible::accessibleInterface(id);
}

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (!child || const_cast<QAccessibleInterface*>(child)->parent() != this) return -1;
  if (const auto* header = dynamic_cast<const GridHeaderCellAccessible*>(child)) return header->column();
  const auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
  if (!cell) return -1;
  return childIndex(view(), cell->rowIndex(), cell->columnIndex());
}

QAccessibleInterface* gridAccessible(const QString& className, QObject* object) {
  auto* view = qobject_cast<GridView*>(object);
  if (!view || className != QLatin1String(GridView::staticMetaObject.className())) return nullptr;
  return new GridAccessible(view);
}

GridEventListener& listener() {
  static GridEventListener heard = nullptr;
  return heard;
}

// Events are made only while someone listens: each one makes the cell it speaks of.
bool listening() { return listener() != nullptr || QAccessible::isActive(); }

void send(QAccessibleEvent& event) {
  if (GridEventListener heard = listener()) return heard(&event);
  QAccessible::updateAccessibility(&event);
}

// An event about a cell, in sight or not: the table's children are only those in sight.
void sendAboutCell(GridView& view, std::int64_t row, int visualColumn, QAccessible::Event type) {
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view);
  if (!table || !table->tableInterface() || row > INT_MAX) return;
  if (QAccessibleInterface* cell = table->tableInterface()->cellAt(static_cast<int>(row), visualColumn)) {
    QAccessibleEvent event(cell, type);
    send(event);
  }
}

void announceRow(GridView& view, std::int64_t row, QAccessible::Event type) {
  if (row < 0 || row >= view.rowCount()) return;
  for (int column = 0; column < view.horizontalHeader()->count(); ++column) sendAboutCell(view, row, column, type);
}

// The view whose focus a reader is yet to hear of. One view has the focus at a time.
QPointer<GridView>& focusToAnnounce() {
  static QPointer<GridView> view;
  return view;
}

}  // namespace

GridEventListener listenToGridEvents(GridEventListener heard) { return std::exchange(listener(), heard); }

void installGridAccessibility() {
  static const bool installed = (QAccessible::installFactory(gridAccessible), true);
  (void)installed;
}

void announceGridFocus(GridView& view) {
  if (focusToAnnounce() == &view) focusToAnnounce() = nullptr;
  if (!view.hasFocus() || view.currentRow() < 0 || !listening()) return;
  sendAboutCell(view, view.currentRow(), std::max(0, view.horizontalHeader()->visualIndex(view.currentColumn())),
                QAccessible::Focus);
}

void announceGridFocusAfterFocusIn(GridView& view) {
  focusToAnnounce() = &view;
  QMetaObject::invokeMethod(
      &view,
      [&view] {
        if (focusToAnnounce() == &view) announceGridFocus(view);
      },
      Qt::QueuedConnection);
}

void announceGridSelection(GridView& view, std::optional<std::int64_t> before, std::optional<std::int64_t> after) {
  if (before == after || !listening()) return;
  if (before) announceRow(view, *before, QAccessible::SelectionRemove);
  if (after) announceRow(view, *after, QAccessible::SelectionAdd);
}

}  // namespace vx::views
