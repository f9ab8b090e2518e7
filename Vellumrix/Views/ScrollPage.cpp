#include "Vellumrix/Views/ScrollPage.h"

#include <QBoxLayout>

namespace vx::views {

void setScrollPage(QScrollArea& scroll, QWidget* content, int maximumWidth, PagePlacement placement) {
  scroll.setFrameShape(QFrame::NoFrame);
  // A page is read through its controls: the area itself would be an unnamed, unseen Tab stop.
  scroll.setFocusPolicy(Qt::NoFocus);
  scroll.setWidgetResizable(true);
  scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll.viewport()->setAutoFillBackground(false);
  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (content) {
    content->setMaximumWidth(maximumWidth);
    // The content takes all the width up to its maximum; the stretches share what is left.
    auto* row = new QHBoxLayout;
    if (placement == PagePlacement::centred) row->addStretch(1);
    row->addWidget(content, 100);
    row->addStretch(1);
    column->addLayout(row);
  }
  column->addStretch(1);
  scroll.setWidget(page);
}

}  // namespace vx::views
