/*
 * Paints the parts of a Gantt chart (name header, name rows, time scale and chart rows) at the
 * painter's current origin, leaving it to the caller to translate and clip. Rows are placed
 * relative to the first one asked for, while x positions in the chart count from the chart's first
 * day. The chart methods take a visible x range, which daysMeeting turns into days, so that work
 * follows what is seen and not the length of the plan. Colours and fonts come in from outside,
 * with one set for the screen and one for paper.
 */
#include "Vellumrix/Views/GanttPainter.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {
namespace {

// Shapes reaching further than this beyond the area drawn are cut here: the picture is the
// same, and a bar of a far-off year never hands the raster engine a coordinate in the millions.
constexpr double clampMargin = 10;

// The opacity multiplies the colour's own alpha instead of replacing it: a colour at 0.5 taken at
// 0.18 ends at 0.09.
QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QFont sized(int pixels, QFont::Weight weight) {
  QFont font;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// The raster engine hands a fill of more than 96 lines to its thread pool, which costs far more
// than the fill when the fill is a narrow column: on screen a column is filled in short bands.
void fillColumn(QPainter& p, const QRectF& column, const QColor& color) {
  constexpr double band = 64;
  // Other engines, such as the PDF one, get a single rectangle.
  if (p.paintEngine()->type() != QPaintEngine::Raster || column.height() <= band) {
    p.fillRect(column, color);
    return;
  }
  // A column 150 high becomes bands of 64, 64 and 22; the last is shortened so that the fill stops
  // at the column's bottom. The bands meet without overlapping, since a translucent colour would
  // show darker where two of them met.
  for (double top = column.top(); top < column.bottom(); top += band) {
    p.fillRect(QRectF(column.left(), top, column.width(), std::min(band, column.bottom() - top)), color);
  }
}

// The y of a baseline that centres the font's ascent and descent on `middle`.
double centredBaseline(const QFontMetricsF& metrics, double middle) {
  // With ascent 10, descent 2 and middle 15 the baseline is 19: the text reaches from 9 to 21, as
  // far above the middle as below it.
  return middle + (metrics.ascent() - metrics.descent()) / 2;
}

}  // namespace

GanttColors GanttColors::fromPalette(const QPalette& palette) {
  return {palette.color(QPalette::Base), color(Tint::primary, palette), color(Tint::secondary, palette),
          color(Tint::accent, palette), color(Tint::teal, palette)};
}

GanttColors GanttColors::light() {
  // A palette built here keeps the colours independent of the one the application runs with.
  QPalette light(Qt::black, Qt::white);
  light.setColor(QPalette::Highlight, QColor(0, 122, 255));
  return {Qt::white, color(Tint::primary, light), color(Tint::secondary, light), color(Tint::accent, light),
          color(Tint::teal, light)};
}

GanttFonts GanttFonts::screen() {
  return {font(TextStyle::body), font(TextStyle::body, true), font(TextStyle::caption, true), font(TextStyle::caption)};
}

GanttFonts GanttFonts::print() {
  return {sized(13, QFont::Normal), sized(13, QFont::DemiBold), sized(10, QFont::DemiBold), sized(10, QFont::Normal)};
}

QColor ganttDividerColor(const GanttColors& colors) {
  // The result equals primary painted at 15 % over the background, worked out beforehand: black on
  // white gives 0.85 in each channel, a light grey.
  auto mix = [](float top, float below) { return top * 0.15f + below * 0.85f; };
  const QColor& top = colors.primary;
  const QColor& below = colors.background;
  return QColor::fromRgbF(mix(top.redF(), below.redF()), mix(top.greenF(), below.greenF()),
                          mix(top.blueF(), below.blueF()));
}

QString ganttTaskHeaderText() { return uiText("Task"); }
QString ganttNoNameText() { return uiText("(no name)"); }
QString ganttChartText() { return uiText("Gantt chart"); }

QString ganttTaskName(const PlanTask& task) { return task.name.empty() ? ganttNoNameText() : qtext(task.name); }

// The chart's width is read once here, so a geometry changed afterwards would no longer agree with
// chartWidth_. The tasks and the geometry must outlive the painter.
GanttPainter::GanttPainter(std::span<const PlanTask> tasks, const vx::GanttView::ChartGeometry& geometry,
                           GanttColors colors, double rowHeight, double header, GanttFonts fonts)
    : tasks_(tasks),
      geometry_(geometry),
      colors_(std::move(colors)),
      rowHeight_(rowHeight),
      header_(header),
      chartWidth_(geometry.chartSize().width),
      fonts_(std::move(fonts)) {}

void GanttPainter::drawNameHeader(QPainter& p) const {
  p.setFont(fonts_.header);
  p.setPen(colors_.secondary);
  QFontMetricsF metrics(fonts_.header, p.device());
  p.drawText(QPointF(10, centredBaseline(metrics, header_ / 2)), ganttTaskHeaderText());
}

void GanttPainter::drawNameRows(QPainter& p, std::int64_t lo, std::int64_t hi,
                                std::optional<std::int64_t> selection) const {
  QFontMetricsF nameMetrics(fonts_.name, p.device());
  QFontMetricsF summaryMetrics(fonts_.summary, p.device());
  const QColor band = withOpacity(colors_.accent, 0.18);
  const QColor stripe = withOpacity(colors_.primary, 0.03);
  p.setPen(colors_.primary);
  for (std::int64_t i = lo; i < hi; ++i) {
    const PlanTask& task = tasks_[static_cast<std::size_t>(i)];
    // y counts from lo, while the task, the stripe and the selection go by the index i, so a row
    // keeps its stripe whichever row the drawing starts at.
    double y = static_cast<double>(i - lo) * rowHeight_;
    QRectF row(0, y, ganttNameColumnWidth, rowHeight_);
    // An empty selection equals no index. The selected row gets the band in place of its stripe,
    // not on top of it.
    if (selection == i) {
      p.fillRect(row, band);
    } else if (i % 2 == 1) {
      p.fillRect(row, stripe);
    }
    double indent = vx::GanttView::nameIndent(task.outlineLevel);
    // Six units stay free before the divider: an indent of 30 leaves 224 for the name. A task
    // nested so deep that no room is left keeps its row's background and goes without text.
    double room = ganttNameColumnWidth - indent - 6;
    if (room <= 0) continue;
    const QFontMetricsF& metrics = task.isSummary ? summaryMetrics : nameMetrics;
    p.setFont(task.isSummary ? fonts_.summary : fonts_.name);
    p.drawText(QPointF(indent, centredBaseline(metrics, y + rowHeight_ / 2)),
               metrics.elidedText(ganttTaskName(task), Qt::ElideRight, room));
  }
}

// Days are numbered from the chart's start and the end is excluded. With days 10 wide, the range
// 25 to 48 gives begin 2, last 5 and end 6, if the chart is that long. The extra day keeps a line
// that stands exactly on the right edge.
GanttPainter::DayRange GanttPainter::daysMeeting(double left, double right) const {
  double w = geometry_.dayWidth;
  auto begin = static_cast<std::int64_t>(std::max(0.0, std::floor(std::max(left, 0.0) / w)));
  double last = std::ceil(std::min(right, chartWidth_) / w);
  auto end = std::min(geometry_.span, static_cast<std::int64_t>(std::max(0.0, last)) + 1);
  // A range wholly past the chart's end gives an empty range here, not one whose begin lies after
  // its end.
  return {std::min(begin, end), end};
}

void GanttPainter::drawScale(QPainter& p, double left, double right) const {
  DayRange days = daysMeeting(left, right);
  QFontMetricsF metrics(fonts_.label, p.device());
  // Labels are centred in the top 18 units of the header; the ticks start at 18 and run down to
  // its lower edge.
  const double baseline = centredBaseline(metrics, 9);
  const QColor tick = withOpacity(colors_.primary, 0.08);
  p.setFont(fonts_.label);
  for (std::int64_t v = days.begin; v < days.end; ++v) {
    if (!geometry_.isMarked(v)) continue;
    double x = static_cast<double>(v) * geometry_.dayWidth;
    // A label the chart's end would cut is left out: a clipped "03-1" reads as another date.
    const QString label = QString::fromStdString(geometry_.label(v));
    if (x + 2 + metrics.horizontalAdvance(label) <= chartWidth_) {
      p.setPen(colors_.secondary);
      p.drawText(QPointF(x + 2, baseline), label);
    }
    p.setPen(QPen(tick, 1));
    p.drawLine(QPointF(x, 18), QPointF(x, header_));
  }
}

// Shades the weekends first and draws the marked days' lines over them. Both are translucent, so
// the order and any overlap can be seen.
void GanttPainter::drawColumns(QPainter& p, DayRange days, double height) const {
  const double w = geometry_.dayWidth;
  const QColor shade = withOpacity(colors_.primary, 0.05);
  for (std::int64_t h = days.begin; h < days.end; ++h) {
    std::int64_t r = vx::GanttView::weekdayIndex(geometry_.firstDay + h);
    // Days count from Monday as 0, so 5 and 6 are the weekend.
    if (r != 5 && r != 6) continue;
    // A Saturday and its Sunday are one rectangle.
    bool pair = r == 5 && h + 1 < geometry_.span;
    // The pair is tested against the chart's span, not the range asked for, so a Saturday at the
    // range's end still brings its Sunday. A Sunday that begins the range, or a Saturday that ends
    // the chart, is one day wide.
    fillColumn(p, QRectF(static_cast<double>(h) * w, 0, pair ? 2 * w : w, height), shade);
    // The Sunday is already filled; shading it again would make it darker than the Saturday.
    if (pair) ++h;
  }
  p.setPen(QPen(withOpacity(colors_.primary, 0.08), 1));
  for (std::int64_t h = days.begin; h < days.end; ++h) {
    if (!geometry_.isMarked(h)) continue;
    double x = static_cast<double>(h) * w;
    p.drawLine(QPointF(x, 0), QPointF(x, height));
  }
}

// Paints from back to front: weekend columns and day lines, the selection band, then the bars. The
// painter's state is saved and restored, so hints, pen and brush do not leak to the caller.
void GanttPainter::drawRows(QPainter& p, std::int64_t lo, std::int64_t hi, std::optional<std::int64_t> selection,
                            double left, double right) const {
  if (hi <= lo) return;
  left = std::max(left, 0.0);
  right = std::min(right, chartWidth_);
  if (right <= left) return;
  double height = static_cast<double>(hi - lo) * rowHeight_;
  p.save();
  // Without antialiasing, fills that end between pixels get hard edges, and stacked bands show no
  // seams.
  p.setRenderHint(QPainter::Antialiasing, false);
  drawColumns(p, daysMeeting(left, right), height);
  if (selection && *selection >= lo && *selection < hi) {
    double y = static_cast<double>(*selection - lo) * rowHeight_;
    p.fillRect(QRectF(left, y, right - left, rowHeight_), withOpacity(colors_.accent, 0.18));
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  // drawRoundedRect would otherwise outline the bars with the pen left from before.
  p.setPen(Qt::NoPen);
  for (std::int64_t i = lo; i < hi; ++i) {
    drawBar(p, tasks_[static_cast<std::size_t>(i)], static_cast<double>(i - lo) * rowHeight_, left, right);
  }
  p.restore();
}

void GanttPainter::drawBar(QPainter& p, const PlanTask& task, double y, double left, double right) const {
  // A task for which the geometry has no bar leaves its row empty.
  auto bar = geometry_.bar(task);
  if (!bar) return;
  double x0 = bar->x0;
  double x1 = bar->x1;
  if (bar->kind == vx::GanttView::BarKind::milestone) {
    // The diamond reaches 7 units to either side of its date, so it is drawn while any part of it
    // touches the range.
    if (x0 + 7 < left || x0 - 7 > right) return;
    double c = y + rowHeight_ / 2;
    QPainterPath diamond;
    diamond.moveTo(x0, c - 7);
    diamond.lineTo(x0 + 7, c);
    diamond.lineTo(x0, c + 7);
    diamond.lineTo(x0 - 7, c);
    diamond.closeSubpath();
    p.fillPath(diamond, colors_.primary);
    return;
  }
  if (x1 < left || x0 > right) return;
  // For a range of 500 to 900, a bar from 100 to 2000 is drawn from 490 to 910. The margin of 10
  // exceeds the corner radius of 3, so the rounded ends of a cut bar stay outside the range.
  const double from = std::max(x0, left - clampMargin);
  const double to = std::min(x1, right + clampMargin);
  if (bar->kind == vx::GanttView::BarKind::summary) {
    const QColor ink = withOpacity(colors_.primary, 0.75);
    p.fillRect(QRectF(from, y + 8, to - from, 6), ink);
    // The end brackets stand at the true ends x0 and x1, not at the cut ones: a bar that runs on
    // beyond the range must not seem to end at its edge.
    if (x0 + 4 >= left && x0 <= right) p.fillRect(QRectF(x0, y + 8, 4, 11), ink);
    if (x1 >= left && x1 - 4 <= right) p.fillRect(QRectF(x1 - 4, y + 8, 4, 11), ink);
    return;
  }
  p.setBrush(withOpacity(colors_.teal, 0.45));
  p.drawRoundedRect(QRectF(from, y + 6, to - from, rowHeight_ - 12), 3, 3);
  // Progress is measured on the uncut bar: 25 % of a bar from 100 to 300 ends at 150, wherever the
  // view stands. A task at 0 %, or one whose finished part lies left of the range, keeps just the
  // pale bar.
  double done = x0 + static_cast<double>(task.percentComplete) * (x1 - x0) / 100;
  if (done > x0 && done >= left) {
    p.setBrush(colors_.teal);
    p.drawRoundedRect(QRectF(from, y + 6, std::min(done, right + clampMargin) - from, rowHeight_ - 12), 3, 3);
  }
}

}  // namespace vx::views
