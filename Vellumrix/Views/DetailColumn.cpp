#include "Vellumrix/Views/DetailColumn.h"

#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "Vellumrix/Views/Look.h"

namespace vx::views {

DetailColumn::DetailColumn(QWidget* header, QWidget* content, std::function<int()> contentMinimum, QWidget* parent)
    : QWidget(parent),
      header_(header),
      content_(content),
      contentMinimum_(std::move(contentMinimum)),
      scroll_(new QScrollArea(this)),
      divider_(divider(this)) {
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  header_->setAutoFillBackground(false);
  scroll_->setWidget(header_);
  // No stop of its own for Tab: the header control that Tab reaches is scrolled into sight.
  scroll_->setFocusPolicy(Qt::NoFocus);
  content_->setParent(this);
  header_->installEventFilter(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

bool DetailColumn::headerScrolls() const { return scroll_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; }

int DetailColumn::scrollBarWidth() const { return scroll_->verticalScrollBar()->sizeHint().width(); }

int DetailColumn::headerHeightAt(int width) const {
  if (header_->hasHeightForWidth()) return header_->heightForWidth(width);
  return header_->sizeHint().height();
}

QSize DetailColumn::sizeHint() const {
  const QSize header = header_->sizeHint();
  const QSize content = content_->sizeHint();
  return {std::max(header.width(), content.width()),
          header.height() + divider_->sizeHint().height() + std::max(content.height(), contentMinimum_())};
}

QSize DetailColumn::minimumSizeHint() const {
  const int header = std::max(header_->minimumWidth(), header_->minimumSizeHint().width()) + scrollBarWidth();
  return {std::max(header, content_->minimumSizeHint().width()),
          leastHeaderHeight + divider_->sizeHint().height() + contentMinimum_()};
}

int DetailColumn::rowsHeight(const QAbstractScrollArea& view, int headerHeight, int rows, int rowHeight) {
  return 2 * view.frameWidth() + headerHeight + rows * rowHeight + view.horizontalScrollBar()->sizeHint().height();
}

void DetailColumn::resizeEvent(QResizeEvent*) { arrange(); }

bool DetailColumn::eventFilter(QObject* watched, QEvent* event) {
  // The header's rows changed (an ask bar came, a card's value grew): its height may have too.
  if (watched == header_ && event->type() == QEvent::LayoutRequest) arrangeLater_.schedule();
  return QWidget::eventFilter(watched, event);
}


void DetailColumn::arrange() {
  const int w = width();
  const int line = divider_->sizeHint().height();
  const int wanted = headerHeightAt(w);
  const int room = height() - line - contentMinimum_();
  const bool whole = wanted <= room;
  // The header is given exactly its height at the width it gets. (A resizable scroll view would
  // make it at least its minimum size, which is that of its narrowest layout, and at a wide width
  // stretch its rows over more than it shows.)
  const int headerWidth = whole ? w : w - scrollBarWidth();
  const int headerHeight = whole ? wanted : headerHeightAt(headerWidth);
  const int panelHeight = whole ? wanted : std::min(headerHeight, std::max(leastHeaderHeight, room));
  scroll_->setVerticalScrollBarPolicy(whole ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  scroll_->setGeometry(0, 0, w, panelHeight);
  header_->resize(headerWidth, headerHeight);
  divider_->setGeometry(0, panelHeight, w, line);
  const int contentTop = panelHeight + line;
  content_->setGeometry(0, contentTop, w, std::max(0, height() - contentTop));
}

}  // namespace vx::views
