#pragma once
// Draws the Gantt chart's name column, time scale and rows onto any QPainter: the chart on
// screen and the pages of the PDF share it. QtGui only.

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "VellumrixKit/Plan/GanttLayout.h"
#include "VellumrixKit/Plan/PlanTask.h"

class QPainter;
class QPalette;

namespace vx::views {

struct GanttColors {
  QColor background;  // behind names and chart
  QColor primary;     // names, diamonds and brackets; shades and lines at low opacity
  QColor secondary;   // "Task" and the scale labels
  QColor accent;      // the selection band
  QColor teal;        // bars and their progress

  // On screen: Base, Text and Highlight of the palette.
  static GanttColors fromPalette(const QPalette& palette);
  // On paper: fixed light colours on white.
  static GanttColors light();

  friend bool operator==(const GanttColors&, const GanttColors&) = default;
};

struct GanttFonts {
  QFont name;     // a task's name
  QFont summary;  // a summary task's name
  QFont header;   // "Task"
  QFont label;    // the scale's labels

  // On screen: the look's text styles.
  static GanttFonts screen();
  // On paper, where a unit is a point: the sizes the chart is laid out for.
  static GanttFonts print();
};

inline constexpr double ganttNameColumnWidth = 260;
inline constexpr double ganttDividerWidth = 1;
// Opaque, so that a line as tall as the view is one quick fill.
QColor ganttDividerColor(const GanttColors& colors);

// Localisable texts of the chart.
QString ganttTaskHeaderText();
QString ganttNoNameText();
QString ganttChartText();
// The task's name, or "(no name)".
QString ganttTaskName(const PlanTask& task);

class GanttPainter {
 public:
  // tasks are the rows drawn, index 0 first (the whole plan on screen, one page in print);
  // the painter keeps references to tasks and geometry.
  GanttPainter(std::span<const PlanTask> tasks, const vx::GanttView::ChartGeometry& geometry, GanttColors colors,
               double rowHeight, double header, GanttFonts fonts);

  std::int64_t taskCount() const { return static_cast<std::int64_t>(tasks_.size()); }
  double chartWidth() const { return chartWidth_; }

  // "Task" in the rectangle (0, 0, 260, header).
  void drawNameHeader(QPainter& p) const;
  // Name rows lo..hi (excluded), row lo at y = 0, 260 wide. Odd task indexes are striped.
  void drawNameRows(QPainter& p, std::int64_t lo, std::int64_t hi, std::optional<std::int64_t> selection) const;
  // The scale's labels and ticks of the days that meet the x range [left, right), `header` high;
  // a label that would run past the chart's end is left out, its tick kept.
  void drawScale(QPainter& p, double left, double right) const;
  // Rows lo..hi (excluded) of the chart, row lo at y = 0, within the x range [left, right).
  void drawRows(QPainter& p, std::int64_t lo, std::int64_t hi, std::optional<std::int64_t> selection, double left,
                double right) const;

 private:
  struct DayRange {
    std::int64_t begin;
    std::int64_t end;
  };
  DayRange daysMeeting(double left, double right) const;
  void drawColumns(QPainter& p, DayRange days, double height) const;
  void drawBar(QPainter& p, const PlanTask& task, double y, double left, double right) const;

  std::span<const PlanTask> tasks_;
  const vx::GanttView::ChartGeometry& geometry_;
  GanttColors colors_;
  double rowHeight_;
  double header_;
  double chartWidth_;
  GanttFonts fonts_;
};

}  // namespace vx::views
