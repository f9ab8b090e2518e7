/*
 * Draws symbols as vector paths, from a fixed table that pairs a name with a drawing function.
 * paintSymbol looks the name up, maps the 24-unit grid onto the largest centred square of the
 * target rectangle and hands the function a Pen of one colour. The icon engine, the pixmap maker
 * and the SymbolView widget all paint through it, so a symbol has the same shape wherever it
 * appears. Names kept for later painting are the table's own views, not the caller's. An unknown
 * name paints nothing or gives a null icon.
 */
#include "Vellumrix/Views/Symbols.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPalette>
#include <array>
#include <cmath>
#include <numbers>

namespace vx::views {
namespace {

// The drawing functions below use these units, with y growing downwards; paintSymbol alone knows
// the real size.
constexpr qreal grid = 24.0;
// In grid units too, so lines thicken with the symbol: at a side of 48 the scale is 2 and a line
// is 3.5 wide.
constexpr qreal lineWidth = 1.75;

// Draws on the 24 × 24 grid with one colour: strokes with round ends, fills, and shapes with
// holes cut out (a filled triangle with its exclamation mark left open).
class Pen {
 public:
  Pen(QPainter& painter, const QColor& color) : p_(painter), color_(color) {}

  void stroke(const QPainterPath& path, qreal width = lineWidth) {
    // Each drawing method sets both pen and brush, so nothing left by the call before shows in the
    // next.
    p_.setPen(QPen(color_, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p_.setBrush(Qt::NoBrush);
    p_.drawPath(path);
  }
  void fill(const QPainterPath& path) {
    p_.setPen(Qt::NoPen);
    p_.setBrush(color_);
    p_.drawPath(path);
  }
  void line(qreal x1, qreal y1, qreal x2, qreal y2, qreal width = lineWidth) {
    QPainterPath path({x1, y1});
    path.lineTo(x2, y2);
    stroke(path, width);
  }
  void dashed(const QPainterPath& path) {
    // Flat caps keep the gaps open: round ones would lengthen each dash by a whole line width,
    // 1.75, and leave only 0.7 of a gap.
    QPen pen(color_, lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
    // Dashes are measured in line widths: 1.6 × 1.75 is 2.8 units drawn, 1.4 × 1.75 is 2.45 units
    // left out.
    pen.setDashPattern({1.6, 1.4});
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    p_.drawPath(path);
  }
  // The filled shape less a stroked cut-out and a filled one.
  void fillCut(const QPainterPath& shape, const QPainterPath& cut, qreal cutWidth, const QPainterPath& hole = {}) {
    QPainterPathStroker stroker;
    stroker.setWidth(cutWidth);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The cut is turned into the outline its stroke would cover and taken from the shape itself,
    // so the background shows through on any colour. The default empty hole removes nothing.
    fill(shape.subtracted(stroker.createStroke(cut)).subtracted(hole));
  }

 private:
  // Held by reference: a Pen lives no longer than the painter it was made for.
  QPainter& p_;
  QColor color_;
};

QPainterPath roundRect(qreal x, qreal y, qreal w, qreal h, qreal r) {
  QPainterPath path;
  path.addRoundedRect(QRectF(x, y, w, h), r, r);
  return path;
}

QPainterPath circle(qreal cx, qreal cy, qreal r) {
  QPainterPath path;
  path.addEllipse(QPointF(cx, cy), r, r);
  return path;
}

// Needs at least one point, since the first is read without a check.
QPainterPath polyline(std::initializer_list<QPointF> points) {
  QPainterPath path(*points.begin());
  for (auto it = points.begin() + 1; it != points.end(); ++it) path.lineTo(*it);
  return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
  QPainterPath path = polyline(points);
  // Closing joins the last side to the first with a round join and lets the outline be stroked
  // without a gap.
  path.closeSubpath();
  return path;
}

// The corners are rounded by quadratic curves whose control points lie at or beyond the tips. The
// outlined and the filled warning share this path, so their shapes agree.
QPainterPath triangle() {
  QPainterPath path({10.3, 4.0});
  path.quadTo(12, 1.2, 13.7, 4.0);
  path.lineTo(21.4, 17.6);
  path.quadTo(23, 20.6, 19.6, 20.6);
  path.lineTo(4.4, 20.6);
  path.quadTo(1, 20.6, 2.6, 17.6);
  path.closeSubpath();
  return path;
}

// Runs from the fold leftwards round the page and up the right side; closing it draws the slanted
// edge of the cut corner. The second part adds the two inner edges of the fold, so the path is
// meant for stroking, not filling.
QPainterPath document() {
  QPainterPath path({14, 2.5});
  path.lineTo(7.5, 2.5);
  path.quadTo(5.5, 2.5, 5.5, 4.5);
  path.lineTo(5.5, 19.5);
  path.quadTo(5.5, 21.5, 7.5, 21.5);
  path.lineTo(16.5, 21.5);
  path.quadTo(18.5, 21.5, 18.5, 19.5);
  path.lineTo(18.5, 7);
  path.closeSubpath();
  path.moveTo(14, 2.5);
  path.lineTo(14, 7);
  path.lineTo(18.5, 7);
  return path;
}

QPainterPath padlockShackle(qreal cx, qreal top, qreal halfWidth, qreal bottom) {
  QPainterPath path({cx - halfWidth, bottom});
  path.lineTo(cx - halfWidth, top + halfWidth);
  // Angles count anticlockwise from three o'clock, so 180 with a sweep of −180 goes from the left
  // over the top to the right. For lock() the legs stand at 8.4 and 15.6 and the arc begins at
  // 7.1, half a width below the top.
  path.arcTo(QRectF(cx - halfWidth, top, 2 * halfWidth, 2 * halfWidth), 180, -180);
  path.lineTo(cx + halfWidth, bottom);
  return path;
}

void tablecells(Pen& pen) {
  pen.stroke(roundRect(3, 4, 18, 16, 2.5));
  pen.line(3, 9.3, 21, 9.3);
  pen.line(3, 14.7, 21, 14.7);
  pen.line(9, 4, 9, 20);
  pen.line(15, 4, 15, 20);
}

void chartBarDoc(Pen& pen) {
  pen.stroke(document());
  // A radius of half the bar's height gives fully round ends.
  pen.fill(roundRect(8.2, 9.8, 6.5, 2.2, 1.1));
  pen.fill(roundRect(8.2, 13.4, 8, 2.2, 1.1));
  pen.fill(roundRect(8.2, 17, 4.5, 2.2, 1.1));
}

void playRectangle(Pen& pen) {
  pen.stroke(roundRect(2.5, 5, 19, 14, 3));
  pen.fill(polygon({{10, 8.8}, {10, 15.2}, {15.4, 12}}));
}

void doc(Pen& pen) { pen.stroke(document()); }

void questionmarkSquareDashed(Pen& pen) {
  pen.dashed(roundRect(3, 3, 18, 18, 3.5));
  QPainterPath mark({9.6, 9.8});
  mark.cubicTo(9.6, 7.2, 14.4, 7.2, 14.4, 9.8);
  mark.cubicTo(14.4, 11.6, 12, 11.6, 12, 13.8);
  pen.stroke(mark);
  pen.fill(circle(12, 16.6, 1.1));
}

void tray(Pen& pen) {
  QPainterPath outline({3, 13});
  outline.lineTo(5.4, 6.2);
  outline.quadTo(5.8, 5, 7, 5);
  outline.lineTo(17, 5);
  outline.quadTo(18.2, 5, 18.6, 6.2);
  outline.lineTo(21, 13);
  outline.lineTo(21, 17.5);
  outline.quadTo(21, 19.5, 19, 19.5);
  outline.lineTo(5, 19.5);
  outline.quadTo(3, 19.5, 3, 17.5);
  outline.closeSubpath();
  pen.stroke(outline);
  // The well starts and ends on the outline's own corners at height 13, so the two strokes meet.
  QPainterPath well({3, 13});
  well.lineTo(8, 13);
  well.quadTo(9, 16, 12, 16);
  well.quadTo(15, 16, 16, 13);
  well.lineTo(21, 13);
  pen.stroke(well);
}

void exclamationmarkTriangle(Pen& pen) {
  pen.stroke(triangle());
  pen.line(12, 8.6, 12, 13.6, 2);
  pen.fill(circle(12, 16.9, 1.15));
}

void exclamationmarkTriangleFill(Pen& pen) {
  // The cut is a little wider than the mark stroked in the outlined version, 2.2 against 2, and
  // the dot 1.25 against 1.15.
  QPainterPath cut({12, 8.6});
  cut.lineTo(12, 13.6);
  pen.fillCut(triangle(), cut, 2.2, circle(12, 16.9, 1.25));
}

void folder(Pen& pen) {
  QPainterPath path({2.5, 7});
  path.quadTo(2.5, 5, 4.5, 5);
  path.lineTo(8.8, 5);
  path.lineTo(10.8, 7.2);
  path.lineTo(19.5, 7.2);
  path.quadTo(21.5, 7.2, 21.5, 9.2);
  path.lineTo(21.5, 17.5);
  path.quadTo(21.5, 19.5, 19.5, 19.5);
  path.lineTo(4.5, 19.5);
  path.quadTo(2.5, 19.5, 2.5, 17.5);
  path.closeSubpath();
  pen.stroke(path);
  pen.line(2.5, 10.2, 21.5, 10.2);
}

void squareAndArrowUp(Pen& pen) {
  QPainterPath box({8.5, 9.5});
  box.lineTo(7.5, 9.5);
  box.quadTo(5.5, 9.5, 5.5, 11.5);
  box.lineTo(5.5, 19);
  box.quadTo(5.5, 21, 7.5, 21);
  box.lineTo(16.5, 21);
  box.quadTo(18.5, 21, 18.5, 19);
  box.lineTo(18.5, 11.5);
  box.quadTo(18.5, 9.5, 16.5, 9.5);
  box.lineTo(15.5, 9.5);
  pen.stroke(box);
  pen.line(12, 2.8, 12, 14.5);
  pen.stroke(polyline({{8.6, 6.2}, {12, 2.8}, {15.4, 6.2}}));
}

void sidebarRight(Pen& pen) {
  pen.stroke(roundRect(2.5, 4.5, 19, 15, 2.5));
  pen.line(14.8, 4.5, 14.8, 19.5);
  for (qreal y : {8.2, 10.8, 13.4}) pen.line(17, y, 19.2, y, 1.4);
}

void lock(Pen& pen) {
  pen.stroke(roundRect(5.5, 10.5, 13, 10, 2));
  pen.stroke(padlockShackle(12, 3.5, 3.6, 10.5));
}

void lockFill(Pen& pen) {
  pen.fill(roundRect(4.8, 10, 14.4, 11, 2.2));
  // The legs end at 10.5, inside the body that starts at 10, so no gap opens between them.
  pen.stroke(padlockShackle(12, 3, 3.8, 10.5), 2);
}

void lockShield(Pen& pen) {
  QPainterPath shield({12, 2.5});
  shield.lineTo(19.5, 5.3);
  shield.lineTo(19.5, 11);
  shield.cubicTo(19.5, 16, 16.5, 19.4, 12, 21.5);
  shield.cubicTo(7.5, 19.4, 4.5, 16, 4.5, 11);
  shield.lineTo(4.5, 5.3);
  shield.closeSubpath();
  pen.stroke(shield);
  pen.fill(roundRect(8.8, 11.2, 6.4, 5.2, 1));
  pen.stroke(padlockShackle(12, 7.6, 2, 11.4), 1.4);
}

void listNumber(Pen& pen) {
  for (qreal y : {6.0, 12.0, 18.0}) pen.line(10, y, 21, y);
  // The digits are paths rather than text, so they don't depend on a font. Their thinner line
  // keeps them legible at this size.
  pen.stroke(polyline({{3.6, 4.4}, {5.2, 3.4}, {5.2, 8.6}}), 1.3);
  QPainterPath two({3.5, 10.4});
  two.cubicTo(3.9, 9, 6.6, 9, 6.6, 10.8);
  two.cubicTo(6.6, 11.9, 3.5, 13.5, 3.5, 14.6);
  two.lineTo(6.8, 14.6);
  pen.stroke(two, 1.3);
  QPainterPath three({3.6, 16});
  three.cubicTo(4.3, 15, 6.6, 15.2, 6.5, 16.6);
  three.cubicTo(6.4, 17.7, 5.3, 17.8, 4.8, 17.8);
  three.cubicTo(5.6, 17.8, 6.8, 18.1, 6.7, 19.4);
  three.cubicTo(6.5, 20.9, 4.2, 21, 3.5, 20);
  pen.stroke(three, 1.3);
}

void rectangleSplit3x1(Pen& pen) {
  pen.stroke(roundRect(2.5, 5, 19, 14, 2.5));
  pen.line(8.8, 5, 8.8, 19);
  pen.line(15.2, 5, 15.2, 19);
}

void trash(Pen& pen) {
  pen.line(4, 6.5, 20, 6.5);
  QPainterPath handle({9.5, 6.5});
  handle.lineTo(9.5, 4.8);
  handle.quadTo(9.5, 3.5, 10.8, 3.5);
  handle.lineTo(13.2, 3.5);
  handle.quadTo(14.5, 3.5, 14.5, 4.8);
  handle.lineTo(14.5, 6.5);
  pen.stroke(handle);
  QPainterPath can({6, 6.5});
  can.lineTo(6.9, 19.2);
  can.quadTo(7.1, 21, 8.9, 21);
  can.lineTo(15.1, 21);
  can.quadTo(16.9, 21, 17.1, 19.2);
  can.lineTo(18, 6.5);
  pen.stroke(can);
  pen.line(10.2, 10, 10.4, 17.5, 1.4);
  pen.line(13.8, 10, 13.6, 17.5, 1.4);
}

void calendar(Pen& pen) {
  pen.stroke(roundRect(3, 4.8, 18, 16, 2.5));
  pen.line(3, 9.3, 21, 9.3);
  pen.line(8, 3, 8, 6.2);
  pen.line(16, 3, 16, 6.2);
  // Three dots above and two below, on the same columns, so the last cell stays empty.
  for (qreal x : {8.0, 12.0, 16.0}) pen.fill(circle(x, 12.9, 1.05));
  for (qreal x : {8.0, 12.0}) pen.fill(circle(x, 16.7, 1.05));
}

void characterBookClosed(Pen& pen) {
  QPainterPath book({19, 17.5});
  book.lineTo(19, 3);
  book.lineTo(7.2, 3);
  book.quadTo(5, 3, 5, 5.2);
  book.lineTo(5, 19.3);
  book.quadTo(5, 21, 7, 21);
  book.lineTo(19, 21);
  // A second stroke in the same path: the bottom edge of the cover, curving down to the lower left
  // corner where the first began to turn.
  book.moveTo(19, 17.5);
  book.lineTo(7, 17.5);
  book.quadTo(5, 17.5, 5, 19.3);
  pen.stroke(book);
  pen.stroke(polyline({{9.4, 14}, {12, 6.5}, {14.6, 14}}), 1.5);
  pen.line(10.3, 11.6, 13.7, 11.6, 1.5);
}

void magnifyingglass(Pen& pen) {
  pen.stroke(circle(10.2, 10.2, 6.4));
  // The handle starts about 6.8 from the lens's centre, past its radius of 6.4 but within the
  // thickness of its line, so the two join.
  pen.line(15, 15, 20.5, 20.5, 2.4);
}

void textMagnifyingglass(Pen& pen) {
  pen.line(3, 5, 15, 5);
  pen.line(3, 9.5, 9.5, 9.5);
  pen.line(3, 14, 7.5, 14);
  pen.stroke(circle(15, 14.5, 4.6));
  pen.line(18.4, 17.9, 21.3, 20.8, 2.2);
}

void checkmark(Pen& pen) { pen.stroke(polyline({{4.5, 12.8}, {9.6, 18}, {19.5, 6}}), 2.4); }

void xmarkCircleFill(Pen& pen) {
  QPainterPath cross({8.6, 8.6});
  cross.lineTo(15.4, 15.4);
  // moveTo lifts the pen between the arms; a lineTo would cut a third line along the right side.
  cross.moveTo(15.4, 8.6);
  cross.lineTo(8.6, 15.4);
  pen.fillCut(circle(12, 12, 10), cross, 2.2);
}

void xmark(Pen& pen) {
  pen.line(6, 6, 18, 18, 2.4);
  pen.line(18, 6, 6, 18, 2.4);
}

void infoCircleFill(Pen& pen) {
  QPainterPath stem({12, 10.8});
  stem.lineTo(12, 17);
  pen.fillCut(circle(12, 12, 10), stem, 2.2, circle(12, 7.3, 1.35));
}

void eye(Pen& pen) {
  QPainterPath almond({2, 12});
  almond.cubicTo(6.5, 4.2, 17.5, 4.2, 22, 12);
  almond.cubicTo(17.5, 19.8, 6.5, 19.8, 2, 12);
  pen.stroke(almond);
  pen.stroke(circle(12, 12, 3.6));
  pen.fill(circle(12, 12, 1.6));
}

void nosign(Pen& pen) {
  pen.stroke(circle(12, 12, 8.8), 2);
  // The ends lie 6.2 × √2, about 8.77, from the centre, which puts them on the ring of radius 8.8.
  pen.line(5.8, 5.8, 18.2, 18.2, 2);
}

void internaldrive(Pen& pen) {
  pen.stroke(roundRect(2.5, 6.5, 19, 11, 2.5));
  pen.fill(circle(17.6, 12, 1.2));
  pen.line(5.6, 12, 12.5, 12, 1.4);
}

void cylinderSplit(Pen& pen) {
  const QRectF top(4.5, 3.3, 15, 5.4);
  pen.stroke([&] {
    QPainterPath path;
    path.addEllipse(top);
    return path;
  }());
  QPainterPath sides({4.5, 6});
  sides.lineTo(4.5, 18);
  // From the left end, a sweep of +180 passes under the bottom to the right, giving the front half
  // of the rim. The box is centred on 18, where the left side ends.
  sides.arcTo(QRectF(4.5, 15.3, 15, 5.4), 180, 180);
  sides.lineTo(19.5, 6);
  sides.moveTo(4.5, 12);
  // The same front curve, centred on 12, divides the body in two.
  sides.arcTo(QRectF(4.5, 9.3, 15, 5.4), 180, 180);
  pen.stroke(sides);
}

void clock(Pen& pen) {
  pen.stroke(circle(12, 12, 9.5));
  pen.stroke(polyline({{12, 6.5}, {12, 12}, {15.6, 14.2}}));
}

void calendarDayTimelineLeft(Pen& pen) {
  pen.line(4.5, 3, 4.5, 21);
  pen.fill(roundRect(7.5, 4.5, 11, 3.4, 1.4));
  pen.fill(roundRect(9.5, 10.3, 12, 3.4, 1.4));
  pen.fill(roundRect(7.5, 16.1, 7.5, 3.4, 1.4));
}

void checklist(Pen& pen) {
  for (qreal y : {6.0, 12.0, 18.0}) {
    // The tick is placed relative to its row's y, so it stays beside the line drawn at the same
    // height.
    pen.stroke(polyline({{2.8, y}, {4.6, y + 1.7}, {7.8, y - 1.8}}), 1.6);
    pen.line(11, y, 21, y);
  }
}

void flagCheckered(Pen& pen) {
  pen.line(5, 3, 5, 21.5);
  pen.stroke(polygon({{5, 4}, {19.5, 4}, {19.5, 13.5}, {5, 13.5}}), 1.4);
  const qreal w = 14.5 / 4, h = 9.5 / 2;
  for (int row = 0; row < 2; ++row) {
    // Each row starts at its own number and steps by two: row 0 fills cells 0 and 2, row 1 fills 1
    // and 3. A cell is 3.625 by 4.75.
    for (int col = row % 2; col < 4; col += 2) pen.fill(roundRect(5 + col * w, 4 + row * h, w, h, 0.2));
  }
}

void chartPie(Pen& pen) {
  QPainterPath rest({11, 13});
  rest.lineTo(11, 4.5);
  // Three quarters anticlockwise from the top, ending at the right; closing returns to the centre
  // (11, 13) and leaves the upper right quarter open.
  rest.arcTo(QRectF(2.5, 4.5, 17, 17), 90, 270);
  rest.closeSubpath();
  pen.stroke(rest);
  // The missing quarter, with its centre moved 2.2 right and 2.2 up so that it stands clear of the
  // rest.
  QPainterPath slice({13.2, 10.8});
  slice.lineTo(13.2, 2.6);
  slice.arcTo(QRectF(5, 2.6, 16.4, 16.4), 90, -90);
  slice.closeSubpath();
  pen.fill(slice);
}

void diamond(Pen& pen) { pen.stroke(polygon({{12, 2.5}, {21.5, 12}, {12, 21.5}, {2.5, 12}})); }

void playCircle(Pen& pen) {
  pen.stroke(circle(12, 12, 9.5));
  pen.fill(polygon({{10, 8}, {10, 16}, {16.2, 12}}));
}

void envelope(Pen& pen) {
  pen.stroke(roundRect(2.5, 5, 19, 14, 2.5));
  pen.stroke(polyline({{3.4, 6.4}, {12, 13}, {20.6, 6.4}}));
}

void gearshape(Pen& pen) {
  constexpr int teeth = 8;
  // half is half the angle given to one tooth, 22.5° of its 45°.
  constexpr qreal outer = 10, inner = 7.6, half = std::numbers::pi / teeth;
  QPainterPath gear;
  for (int i = 0; i < teeth; ++i) {
    const qreal a = 2 * std::numbers::pi * i / teeth;
    // Four corners per tooth: up from the inner radius at −16.9°, across the outer one from −9.5°
    // to +9.5°, and down at +16.9°. The straight line to the next tooth's first corner makes the
    // valley.
    for (auto [angle, r] : std::array<std::pair<qreal, qreal>, 4>{{{a - half * 0.75, inner},
                                                                   {a - half * 0.42, outer},
                                                                   {a + half * 0.42, outer},
                                                                   {a + half * 0.75, inner}}}) {
      const QPointF point(12 + r * std::cos(angle), 12 + r * std::sin(angle));
      // Only the very first corner starts the path; the others continue it, so the whole gear is
      // one closed outline.
      if (gear.elementCount() == 0)
        gear.moveTo(point);
      else
        gear.lineTo(point);
    }
  }
  gear.closeSubpath();
  pen.stroke(gear, 1.6);
  pen.stroke(circle(12, 12, 3.2), 1.6);
}

void arrowDownCircle(Pen& pen) {
  pen.stroke(circle(12, 12, 9.5));
  pen.line(12, 7, 12, 16.5);
  pen.stroke(polyline({{8.2, 12.8}, {12, 16.6}, {15.8, 12.8}}));
}

// The name points at a string literal, which lasts for the whole run, so views of it may be stored
// freely.
struct Symbol {
  std::string_view name;
  void (*draw)(Pen&);
};

// A new symbol needs a drawing function and an entry here; the array's length follows by itself.
// Names must differ, as the first match wins, and the order is the one symbolNames() returns.
constexpr std::array symbols = {
    Symbol{"arrow.down.circle", arrowDownCircle},
    Symbol{"calendar", calendar},
    Symbol{"calendar.day.timeline.left", calendarDayTimelineLeft},
    Symbol{"character.book.closed", characterBookClosed},
    Symbol{"chart.bar.doc.horizontal", chartBarDoc},
    Symbol{"chart.pie", chartPie},
    Symbol{"checklist", checklist},
    Symbol{"checkmark", checkmark},
    Symbol{"clock", clock},
    Symbol{"cylinder.split.1x2", cylinderSplit},
    Symbol{"diamond", diamond},
    Symbol{"doc", doc},
    Symbol{"envelope", envelope},
    Symbol{"exclamationmark.triangle", exclamationmarkTriangle},
    Symbol{"exclamationmark.triangle.fill", exclamationmarkTriangleFill},
    Symbol{"eye", eye},
    Symbol{"flag.checkered", flagCheckered},
    Symbol{"folder", folder},
    Symbol{"gearshape", gearshape},
    Symbol{"info.circle.fill", infoCircleFill},
    Symbol{"internaldrive", internaldrive},
    Symbol{"list.number", listNumber},
    Symbol{"lock", lock},
    Symbol{"lock.fill", lockFill},
    Symbol{"lock.shield", lockShield},
    Symbol{"magnifyingglass", magnifyingglass},
    Symbol{"nosign", nosign},
    Symbol{"play.circle", playCircle},
    Symbol{"play.rectangle", playRectangle},
    Symbol{"questionmark.square.dashed", questionmarkSquareDashed},
    Symbol{"rectangle.split.3x1", rectangleSplit3x1},
    Symbol{"sidebar.right", sidebarRight},
    Symbol{"square.and.arrow.up", squareAndArrowUp},
    Symbol{"tablecells", tablecells},
    Symbol{"text.magnifyingglass", textMagnifyingglass},
    Symbol{"tray", tray},
    Symbol{"trash", trash},
    Symbol{"xmark", xmark},
    Symbol{"xmark.circle.fill", xmarkCircleFill},
};

// Matches the exact name, case included. The result points into the static table and stays valid;
// null means there is no such symbol.
const Symbol* findSymbol(std::string_view name) {
  for (const auto& symbol : symbols) {
    if (symbol.name == name) return &symbol;
  }
  return nullptr;
}

// Paints the symbol afresh for each size and state asked for, so an icon is never a stretched
// picture.
class SymbolIconEngine : public QIconEngine {
 public:
  // Keeps only a view of the name, so the name must outlive the engine and its clones; symbolIcon
  // passes the table's.
  SymbolIconEngine(std::string_view name, std::optional<QColor> color) : name_(name), color_(color) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    paintSymbol(*painter, rect, name_, colorFor(mode));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // QIcon asks in device pixels: `size` is already `scale` times the size shown.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    QPixmap pixmap(size);
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap's content is undefined, and the symbol covers only part of it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Once the ratio is set the painter works in shown units, so the size is divided by the scale:
    // 32 pixels at scale 2 are painted as a square of 16.
    paintSymbol(painter, QRectF(QPointF(0, 0), QSizeF(size) / scale), name_, colorFor(mode));
    return pixmap;
  }

  QIconEngine* clone() const override { return new SymbolIconEngine(name_, color_); }
  QString key() const override { return QStringLiteral("vx.symbol"); }
  QString iconName() override { return QString::fromUtf8(name_.data(), static_cast<int>(name_.size())); }

 private:
  QColor colorFor(QIcon::Mode mode) const {
    // Read at each painting, so an icon without a colour of its own follows a change of the
    // application's palette.
    const QPalette palette = QApplication::palette();
    // Disabled comes first and overrides even a given colour, so tinted icons grey out as well.
    // The other modes look alike.
    if (mode == QIcon::Disabled) return palette.color(QPalette::Disabled, QPalette::WindowText);
    return color_.value_or(palette.color(QPalette::Active, QPalette::WindowText));
  }

  std::string_view name_;
  std::optional<QColor> color_;
};

}  // namespace

bool hasSymbol(std::string_view name) { return findSymbol(name) != nullptr; }

std::vector<std::string_view> symbolNames() {
  std::vector<std::string_view> names;
  for (const auto& symbol : symbols) names.push_back(symbol.name);
  return names;
}

void paintSymbol(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color) {
  const Symbol* symbol = findSymbol(name);
  // Returns before touching the painter, and an empty rectangle would give a scale of zero.
  if (symbol == nullptr || rect.isEmpty()) return;
  const qreal side = std::min(rect.width(), rect.height());
  // The scale, the hint and the pen and brush set by Pen are undone at the end, so callers can go
  // on drawing.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Moves in the caller's units, hence before scaling. A 30 × 18 rectangle at the origin has side
  // 18 and centre (15, 9), so the grid starts at (6, 0) with a scale of 0.75.
  painter.translate(rect.center() - QPointF(side / 2, side / 2));
  painter.scale(side / grid, side / grid);
  Pen pen(painter, color);
  symbol->draw(pen);
  painter.restore();
}

QIcon symbolIcon(std::string_view name, std::optional<QColor> color) {
  const Symbol* symbol = findSymbol(name);
  // The engine gets the table's name, not the argument, whose text may be gone by the time the
  // icon is painted.
  return symbol ? QIcon(new SymbolIconEngine(symbol->name, color)) : QIcon();
}

// The tint becomes a colour here, once; the icon keeps that colour when the palette changes.
QIcon symbolIcon(std::string_view name, Tint tint) { return symbolIcon(name, color(tint)); }

platform::AlertPictures symbolAlertPictures() {
  // The first function chooses by the alert's kind, the second by the button's role; whatever they
  // don't list gets a null icon.
  return {[](QMessageBox::Icon icon) {
            if (icon == QMessageBox::Warning) return symbolIcon("exclamationmark.triangle.fill", Tint::orange);
            if (icon == QMessageBox::Information) return symbolIcon("info.circle.fill", Tint::accent);
            return QIcon();
          },
          [](QMessageBox::StandardButton button) {
            if (button == QMessageBox::Ok) return symbolIcon("checkmark");
            if (button == QMessageBox::Cancel) return symbolIcon("xmark");
            return QIcon();
          }};
}

QPixmap symbolPixmap(std::string_view name, int side, const QColor& color, qreal devicePixelRatio) {
  // The side is in shown units and the product is rounded to whole pixels: 16 at ratio 2 gives 32,
  // and 15 at ratio 1.5 gives 23.
  QPixmap pixmap(QSize(side, side) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintSymbol(painter, QRectF(0, 0, side, side), name, color);
  return pixmap;
}

// The frame starts as wide as the symbol, so the view is square until setFrameWidth widens it.
SymbolView::SymbolView(std::string_view name, Tint tint, int side, QWidget* parent)
    : QWidget(parent), tint_(tint), side_(side), frameWidth_(side) {
  setSymbol(name);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(std::string_view name) {
  const Symbol* symbol = findSymbol(name);
  // Stores the table's view, which outlives the caller's string. An unknown name becomes an empty
  // one, which clears the picture shown before.
  const std::string_view found = symbol ? symbol->name : std::string_view();
  // Compares the text, so setting the same symbol again costs no repaint.
  if (found == name_) return;
  name_ = found;
  update();
}

void SymbolView::setTint(Tint tint, qreal opacity) {
  if (tint == tint_ && opacity == opacity_) return;
  tint_ = tint;
  opacity_ = opacity;
  update();
}

void SymbolView::setFrameWidth(int width) {
  frameWidth_ = width;
  // Tells the layout that the size hint has changed; with a fixed size policy the hint is what
  // sets the view's width.
  updateGeometry();
}

// A frame narrower than the symbol is ignored, so the symbol isn't cut off.
QSize SymbolView::sizeHint() const { return {std::max(frameWidth_, side_), side_}; }

void SymbolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Centred in the actual size: a symbol of 18 in a frame of 30 has 6 free on each side.
  const QRectF square(QPointF((width() - side_) / 2.0, (height() - side_) / 2.0), QSizeF(side_, side_));
  // The colour is worked out from the widget's palette at each painting rather than stored.
  paintSymbol(painter, square, name_, color(tint_, palette(), opacity_));
}

}  // namespace vx::views
