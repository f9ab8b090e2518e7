#pragma once
// The record grid: the rows a GridState shows, as a table view with one "#" column (the record's
// number) and one column per column of the grid's table. It asks only for the cells it paints,
// reloads only when the grid's version changes, and writes the user's row selection and column
// sort back into the grid. Tables and a plan's task table share it.

#include <QAbstractTableModel>
#include <QFont>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWidget>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "Vellumrix/Model/Executor.h"
#include "Vellumrix/Model/GridState.h"
#include "Vellumrix/Model/Observation.h"
#include "VellumrixKit/Table/CellValue.h"

class QTableView;

namespace vx::views {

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

  QTableView* tableView() const { return tableView_; }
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

  QTableView* tableView_;
  Coordinator* coordinator_;
  Subscription versionSubscription_;
  Subscription selectionSubscription_;
};

// The table view's model and the bridge to the grid: the Part's coordinator. Column 0 is "#",
// column i + 1 the table's column i; columns keep their logical index when the user moves them,
// so a moved column still sorts itself.
class DataGrid::Coordinator final : public QAbstractTableModel {
 public:
  // Qt counts rows, and header pixels, in int: past this many rows the view cannot reach the
  // last ones, so it shows at most this many (the counts elsewhere stay true).
  static int maximumRows(int rowHeight) { return INT_MAX / std::max(1, rowHeight); }

  Coordinator(std::shared_ptr<Executor> executor, QObject* parent);
  ~Coordinator() override;

  std::shared_ptr<Executor> executor;
  QPointer<QTableView> tableView;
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
  std::optional<std::int64_t> record(int row) const;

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
  // One cell, decoded once for every role Qt asks of it.
  struct Decoded {
    int row = -1;
    int column = -1;
    QVariant text;
    const QVariant* foreground = nullptr;
    const QVariant* alignment = nullptr;
    const QVariant* font = nullptr;
  };
  // Role values made once per palette and font.
  struct Styles {
    QVariant left, right;
    QVariant tertiary, secondary, none;
    QVariant numberFont, numericFont, textFont;
  };

  void reset(SharedRows newRows);
  void setWidth(int logicalColumn, double width);
  // Measures the memo columns in the background and applies their widths when they come.
  void measureMemoColumns();
  QVariant oneLineText(std::int64_t record, std::int64_t column) const;
  // Colours and fonts again, after the desktop's palette or font changed.
  void restyle();
  const Decoded& decode(const QModelIndex& index) const;
  QVariant value(const Decoded& cell, int role) const;
  void makeStyles();
  int rowHeight() const;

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

}  // namespace vx::views
