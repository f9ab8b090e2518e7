#pragma once
// Sees a table's record grid paint rows, from outside the grid: a paint of the viewport of a
// scroll area inside the grid of a table view (a header's excepted) while the table's grid
// state holds rows. Only the table view's public parts are read, so any grid built on a scroll
// area is seen, in the bench's windows and in the program's own.

#include <QObject>
#include <functional>

namespace vx {
class TableDocument;
}

namespace vx::bench {

class RowsPaintedWatch final : public QObject {
 public:
  // Watches every widget of the application from now on; `painted` runs before each such paint.
  explicit RowsPaintedWatch(std::function<void(const TableDocument&)> painted, QObject* parent = nullptr);
  ~RowsPaintedWatch() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(const TableDocument&)> painted_;
};

}  // namespace vx::bench
