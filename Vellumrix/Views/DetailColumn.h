#pragma once
// A file's detail: its header, a divider and its content. The header shows whole whenever the
// height allows; in a window too low for it, it scrolls inside the height the content's rows
// leave it, so neither its controls nor the content's first rows are ever out of reach.

#include <QWidget>
#include <functional>

#include "Vellumrix/Views/NextTurn.h"

class QAbstractScrollArea;
class QFrame;
class QScrollArea;

namespace vx::views {

class DetailColumn : public QWidget {
  Q_OBJECT

 public:
  // `contentMinimum`: the content's least height, asked again at each layout (it may follow the
  // font or the kind of content shown).
  DetailColumn(QWidget* header, QWidget* content, std::function<int()> contentMinimum, QWidget* parent = nullptr);

  QWidget* header() const { return header_; }
  QScrollArea* headerScroll() const { return scroll_; }
  // Whether the header is shown in part, with a scroll bar.
  bool headerScrolls() const;

  // The least height a header keeps while it scrolls: a line of cards.
  static constexpr int leastHeaderHeight = 96;
  // Rows the content keeps in sight below a scrolled header.
  static constexpr int contentRows = 5;
  // The height that shows `rows` rows of a scroll view under its header line, with room for its
  // horizontal scroll bar.
  static int rowsHeight(const QAbstractScrollArea& view, int headerHeight, int rows, int rowHeight);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int headerHeightAt(int width) const;
  int scrollBarWidth() const;
  void arrange();

  QWidget* header_;
  QWidget* content_;
  std::function<int()> contentMinimum_;
  QScrollArea* scroll_;
  QFrame* divider_;
  // Once the header's own layout has taken in what changed.
  NextTurn arrangeLater_{this, [this] { arrange(); }};
};

}  // namespace vx::views
