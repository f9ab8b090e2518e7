/*
 * Shows a fixed-size busy bar centred above a wrapped line of secondary text, where setText feeds
 * both the label and the accessible name.
 */
#include "Vellumrix/Views/ProgressView.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {

ProgressView::ProgressView(const QString& text, QWidget* parent)
    : QWidget(parent), bar_(new QProgressBar(this)), text_(plainLabel(QString(), TextStyle::body, this)) {
  bar_->setRange(0, 0);  // busy: no known end
  bar_->setTextVisible(false);
  bar_->setFixedSize(160, 8);
  text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  text_->setWordWrap(true);
  setForeground(text_, Tint::secondary);
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  column->addWidget(bar_, 0, Qt::AlignHCenter);
  column->addWidget(text_);
  centreColumn(this, column, 420);
  setText(text);
}

void ProgressView::setText(const QString& text) {
  text_->setText(wrappable(text));
  text_->setVisible(!text.isEmpty());
  setAccessibleName(text);
}

// The label holds the result of wrappable(), so the text as given is read back from the accessible
// name. Setting that name by another route would change this result.
QString ProgressView::text() const { return accessibleName(); }

}  // namespace vx::views
