/*
 * Paints the icon as shapes on a 256-unit square that is scaled to the wanted pixel size.
 * Background, page and table must be painted in that order, as they overlap and share one painter
 * whose pen and brush carry over. The finished icon holds a separate rendering for each of its
 * sizes instead of one image scaled down.
 */
#include "Vellumrix/Shell/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vx::shell {
namespace {

void drawBackground(QPainter& p) {
  QLinearGradient gradient(0, 16, 0, 240);
  gradient.setColorAt(0, QColor(112, 108, 236));
  gradient.setColorAt(1, QColor(60, 56, 172));
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawRoundedRect(QRectF(16, 16, 224, 224), 52, 52);
}

QPainterPath pageOutline() {
  QPainterPath page({62, 54});
  page.quadTo(62, 44, 72, 44);
  page.lineTo(164, 44);
  page.lineTo(194, 74);
  page.lineTo(194, 202);
  page.quadTo(194, 212, 184, 212);
  page.lineTo(72, 212);
  page.quadTo(62, 212, 62, 202);
  page.closeSubpath();
  return page;
}

void drawPage(QPainter& p) {
  const QPainterPath page = pageOutline();
  // The shadow is the same outline, translucent and 6 units lower, drawn before the page covers
  // it.
  p.setBrush(QColor(20, 16, 80, 70));
  p.drawPath(page.translated(0, 6));
  p.setBrush(QColor(251, 245, 230));
  p.drawPath(page);
  p.setBrush(QColor(226, 214, 184));
  p.drawPolygon(QPolygonF({{164, 44}, {164, 66}, {172, 74}, {194, 74}}));
  p.setBrush(QColor(88, 86, 214));
  p.drawRoundedRect(QRectF(78, 58, 62, 9), 4.5, 4.5);
  p.setBrush(QColor(88, 86, 214, 110));
  p.drawRoundedRect(QRectF(78, 72, 40, 7), 3.5, 3.5);
}

void drawTable(QPainter& p) {
  const QRectF table(78, 90, 100, 104);
  p.setBrush(QColor(48, 176, 199));
  p.drawRoundedRect(QRectF(table.left(), table.top(), table.width(), 20), 4, 4);
  // Squares off the header's lower corners, so only the top ones stay round.
  p.drawRect(QRectF(table.left(), table.top() + 10, table.width(), 10));
  QPen rule(QColor(176, 160, 124), 3);
  p.setPen(rule);
  // Lines fall at y 131, 152 and 173. The next, 194, is the table's bottom edge and is left out.
  for (qreal y = table.top() + 41; y < table.bottom(); y += 21) p.drawLine(QPointF(table.left(), y), {table.right(), y});
  for (qreal x : {111.0, 145.0}) p.drawLine(QPointF(x, table.top() + 20), {x, table.bottom()});
  p.setPen(QPen(QColor(120, 108, 84), 3.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(table, 4, 4);
}

}  // namespace

QImage appIconImage(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(side / 256.0, side / 256.0);
  drawBackground(p);
  drawPage(p);
  drawTable(p);
  return image;
}

QIcon appIcon() {
  QIcon icon;
  for (int side : {16, 24, 32, 48, 64, 128, 256, 512}) icon.addPixmap(QPixmap::fromImage(appIconImage(side)));
  return icon;
}

}  // namespace vx::shell
