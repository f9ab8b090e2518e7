/*
 * Fills the widget's rectangle, resolving the tint against the current palette at each paint.
 */
#include "Vellumrix/Views/TintedBox.h"

#include <QPainter>

namespace vx::views {

void TintedBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The default pen would outline the box.
  painter.setPen(Qt::NoPen);
  painter.setBrush(color(tint_, palette(), opacity_));
  painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

}  // namespace vx::views
