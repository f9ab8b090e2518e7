#pragma once
// The record grid: the rows a GridState shows, as a table view with one "#" column (the record's
// number) and one column per column of the grid's table. It asks only for the cells it paints,
// reloads only when the grid's version changes, and writes the user's row selection and column
// sort back into the grid. Tables and a plan's task table share it.
//
// The view scrolls by rows and keeps no state per row, so a reload costs the same for ten rows
// as for ten billion: Qt's item views keep a header section per row and count rows in pixels.

#include <QAbstractScrollArea>
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "Vellumrix/Model/Executor.h"
#include "Vellumrix/Model/GridState.h"
#include "Vellumrix/Model/Observation.h"
#include "Vellumrix/Views/Look.h"
#include "VellumrixKit/Table/CellValue.h"

class QHeaderView;
class QStyleOptionViewItem;

namespace vx::views {

class GridView;

// Where a view of fixed-height rows stands: its first row in sight and the scroll bar position
// for it. A scroll bar counts in int, so past `barLimit` rows its positions stand for evenly
// spread rows; its last position always shows the last rows.
struct RowScroll {
  static constexpr int barLimit = 1 << 30;

  std::int64_t rows = 0;
  // Whole rows that fit in the viewport, at least one.
  std::int64_t visible = 1;

  // The highest first row: the last row then sits at the bottom.
  std::int64_t lastFirstRow() const { return std::max<std::int64_t>(0, rows - visible); }
  int barMaximum() const { return static_cast<int>(std::min<std::int64_t>(lastFirstRow(), barLimit)); }
  int barPageStep() const;
  std::int64_t firstRowAt(int barValue) const;
  int barValueAt(std::int64_t firstRow) const;
  std::int64_t clamped(std::int64_t firstRow) const { return std::clamp<std::int64_t>(firstRow, 0, lastFirstRow()); }
  // The first row that brings `row` into sight with the least move from `firstRow`.
  std::int64_t showing(std::int64_t row, std::int64_t firstRow) const;
  // The row at `y` pixels below the viewport's top, whether or not it exists.
  static std::int64_t rowAt(std::int64_t firstRow, int y, int rowHeight) {
    return firstRow + (y < 0 ? -1 : y / std::max(1, rowHeight));
  }
};

class DataGrid : public QWidget {
  Q_OBJECT

 public:
  // Whether a record is flagged deleted; tables pass their deletion test, plans none.
  using DeletedTest = std::function<bool(std::int64_t record)>;
  class Coordinator;

  // Memo columns' widths are measured on `executor`'s workers: a memo may hold megabytes.
  explicit DataGrid(std::shared_ptr<Executor> executor, QWidget* parent = nullptr);
  ~DataGrid() override;

  // Shows `grid`; another grid (by identity) rebuilds the columns, clears the sort shown and
  // reloads. The grid's later changes of version reload by themselves.
  void setGrid(std::shared_ptr<GridState> grid, DeletedTest isDeleted = {});

  GridView* tableView() const { return tableView_; }
  Coordinator* coordinator() const { return coordinator_; }

  // The column width rule, in pixels: from the column's title and kind and the one-line texts
  // of the table's first 40 records (whatever rows the grid shows), between 60 and 360.
  static double columnWidth(const RecordTable& table, std::int64_t column);
  // The rule before any value is read: the title and the kind alone.
  static double titleWidth(const ColumnInfo& column);
  static constexpr int numberColumnWidth = 52;
  static constexpr int minimumColumnWidth = 36;
  static constexpr std::int64_t widthSampleRecords = 40;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void gridChanged();

  Coordinator* coordinator_;
  GridView* tableView_;
  Subscription versionSubscription_;
  Subscription selectionSubscription_;
};

// The bridge between the view and the grid, and the header's model. Column 0 is "#", column
// i + 1 the table's column i; columns keep their logical index when the user moves them, so a
// moved column still sorts itself. As an item model it counts at most INT_MAX rows; the view
// reads `rowCount64` and `cell` instead.
class DataGrid::Coordinator final : public QAbstractTableModel {
 public:
  // One cell, decoded once for everything its painting needs.
  struct Decoded {
    std::int64_t row = -1;
    int column = -1;
    QVariant text;
    const QVariant* foreground = nullptr;
    const QVariant* alignment = nullptr;
    const QVariant* font = nullptr;
  };

  Coordinator(std::shared_ptr<Executor> executor, QObject* parent);
  ~Coordinator() override;

  std::shared_ptr<Executor> executor;
  QPointer<GridView> tableView;
  std::shared_ptr<GridState> grid;
  // The grid's rows at the last reload: shared with the grid, never copied.
  SharedRows rows;
  std::int64_t version = -1;
  DeletedTest isDeleted;
  bool settingSelection = false;
  static constexpr const char* numberID = "#";

  // Takes the view's test and grid; a new grid rebuilds the columns. Then reloads when the
  // grid's version moved on.
  void update(const std::shared_ptr<GridState>& newGrid, DeletedTest test);
  void rebuildColumns();
  void reloadIfNeeded();
  void applySelection();
  // The grid's selection, when it moved elsewhere (another view selected a record).
  void showGridSelection();
  void selectionDidChange();
  // A header click; the number column never sorts.
  void sortDidChange(int logicalColumn);
  // The user resized a column: widths measured later leave it as it is.
  void columnResized(int logicalColumn);

  // The record shown at a view row, if any.
  std::optional<std::int64_t> record(std::int64_t row) const;
  std::int64_t rowCount64() const { return rows ? static_cast<std::int64_t>(rows->size()) : 0; }
  const Decoded& cell(std::int64_t row, int column) const;
  QVariant value(const Decoded& cell, int role) const;
  // A cell's text in full, every line of it, as the inspector shows it.
  QString wholeText(std::int64_t row, int viewColumn) const;
  int rowHeight() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // A text longer than this keeps its one-line form between paints: decoding it again for each
  // paint would stall the window (a memo may hold megabytes).
  static constexpr std::size_t longTextBytes = 64 * 1024;

  // How many cells were decoded, and how many role values given, since the last reset.
  std::int64_t decodeCount() const { return decodes_; }
  std::int64_t roleCount() const { return roles_; }
  void resetCounts() { decodes_ = roles_ = 0; }

 private:
  // Role values made once per palette and font.
  struct Styles {
    QVariant left, right;
    QVariant tertiary, secondary, none;
    QVariant numberFont, numericFont, textFont;
  };

  void reset(SharedRows newRows);
  void setWidth(int logicalColumn, double width);
  // The number column's width: the table's highest record number whole, in its font, and never
  // narrower than numberColumnWidth.
  int numberWidth() const;
  // Measures the memo columns in the background and applies their widths when they come.
  void measureMemoColumns();
  QVariant oneLineText(std::int64_t record, std::int64_t column) const;
  // Colours and fonts again, after the desktop's palette or font changed.
  void restyle();
  void makeStyles();

  struct CellKey {
    std::int64_t record;
    std::int64_t column;
    friend bool operator==(const CellKey&, const CellKey&) = default;
  };
  struct CellKeyHash {
    std::size_t operator()(const CellKey& key) const {
      return std::hash<std::int64_t>()(key.record * 1'000'003 + key.column);
    }
  };

  Styles styles_;
  mutable Decoded last_;
  mutable CellValue cell_;
  mutable std::unordered_map<CellKey, QVariant, CellKeyHash> longTexts_;
  // Held weakly by measurements in flight.
  std::shared_ptr<Coordinator*> alive_;
  std::vector<bool> resizedByUser_;
  bool settingWidths_ = false;
  mutable std::int64_t decodes_ = 0;
  mutable std::int64_t roles_ = 0;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;

  friend class DataGrid;
};

// The grid's view: rows of one height under a header of movable, resizable columns, scrolled a
// row at a time, with one row selectable. Rows are 64-bit throughout.
class GridView final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  GridView(DataGrid::Coordinator& coordinator, QWidget* parent);

  QHeaderView* horizontalHeader() const { return header_; }
  QAbstractItemModel* model() const;
  std::int64_t rowCount() const;
  int rowHeight() const { return rowHeight_; }
  void setRowHeight(int height);
  int columnWidth(int logicalColumn) const;
  void setColumnWidth(int logicalColumn, int width);

  std::int64_t firstVisibleRow() const { return firstRow_; }
  void setFirstVisibleRow(std::int64_t row);
  // Scrolls as little as needed to show the row and the column (-1: any column).
  void scrollTo(std::int64_t row, int logicalColumn = -1);
  void scrollTo(const QModelIndex& index) { scrollTo(index.row(), index.column()); }
  // The cell's rectangle in the viewport; empty for a row out of sight.
  QRect visualRect(std::int64_t row, int logicalColumn) const;
  QRect visualRect(const QModelIndex& index) const { return visualRect(index.row(), index.column()); }
  // The row under a viewport point, or -1.
  std::int64_t rowAt(int y) const;

  std::optional<std::int64_t> selectedRow() const { return selected_; }
  std::int64_t currentRow() const { return currentRow_; }
  int currentColumn() const { return currentColumn_; }
  // Selects the row, or clears the selection, as a click would.
  void chooseRow(std::optional<std::int64_t> row);
  // Shows the selection and moves the keyboard's place to it without scrolling or signalling.
  void showSelection(std::optional<std::int64_t> row);
  // After the rows changed: keeps the place in the table within the new rows.
  void rowsReset();
  RowScroll scroll() const;
  // A cell's text as painted: its one-line text, cut with an ellipsis where the column is narrow.
  QString shownText(std::int64_t row, int logicalColumn) const;
  // The room beside a cell's text on either side.
  int cellMargin() const;

 signals:
  // The user selected a row or cleared the selection.
  void selectionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void updateGeometries();
  // What every cell of one paint shares.
  struct CellLook {
    int margin;
    QColor text, line;
    // The selected row as it looks with the focus the grid has or hasn't; the current cell's frame
    // on it and on any other row, drawn only with the focus.
    SelectionLook selection;
    bool focused;
    QColor frameOnSelection, frameOnRow;
  };
  void paintCell(QPainter& painter, const CellLook& look, QStyleOptionViewItem& option, std::int64_t row, int logical);
  void paintRows(QPainter& painter, const CellLook& look, QStyleOptionViewItem& option, const QRect& area);
  static void paintFocusFrame(QPainter& painter, const QRect& rect, const QColor& color);
  // The user moved to a row (and column): it becomes the selection and comes into sight.
  void moveTo(std::int64_t row, int logicalColumn);
  void select(std::optional<std::int64_t> row);
  int logicalColumnAt(int x) const;
  // A cell's text cut to the room it has, as painted.
  static QString fitted(const QString& text, const QFontMetrics& metrics, int room);
  // Ctrl+C: the focused cell's whole text, however narrow its column.
  void copyCurrentCell() const;
  // The visual neighbour of the current column, `step` columns on, or the edge.
  int columnBeside(int step) const;
  void notifyFocus();

  DataGrid::Coordinator& coordinator_;
  QHeaderView* header_;
  int rowHeight_ = 20;
  std::int64_t firstRow_ = 0;
  std::int64_t currentRow_ = -1;
  int currentColumn_ = 1;
  std::optional<std::int64_t> selected_;
  int wheelRemainder_ = 0;
  bool settingBar_ = false;
};

}  // namespace vx::views
