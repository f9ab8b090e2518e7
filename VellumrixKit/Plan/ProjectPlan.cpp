/*
 * Holds a plan's tasks and presents them as table rows whose cells are worked out on request from
 * the task itself. setTasks() replaces the rows together with the uid-to-id map that the
 * predecessor column reads, and setColumnNames() rebuilds the column descriptions. The constructor
 * runs both, so a new plan can be queried at once. Overall progress is computed from the tasks at
 * each call.
 */
#include "VellumrixKit/Plan/ProjectPlan.h"

#include <algorithm>
#include <cmath>

#include "TextKit/Text.h"

namespace vx {
namespace {

// The position is the column number: this list, defaultColumnNames() and the switch in cellInto()
// must keep the same order and length.
constexpr std::array<ColumnKind, 11> columnKinds = {ColumnKind::integer, ColumnKind::text,     ColumnKind::text,
                                                    ColumnKind::number,  ColumnKind::dateTime, ColumnKind::dateTime,
                                                    ColumnKind::integer, ColumnKind::text,     ColumnKind::text,
                                                    ColumnKind::integer, ColumnKind::memo};

// Picks the task time that better() prefers over all others; tasks without that time are passed
// over, and the result is none when no task has one.
template <typename Better>
std::optional<PlanTime> extremeTime(const std::vector<PlanTask>& tasks, std::optional<PlanTime> PlanTask::*field,
                                    Better better) {
  std::optional<PlanTime> best;
  for (const auto& task : tasks) {
    const auto& time = task.*field;
    if (time && (!best || better(*time, *best))) best = time;
  }
  return best;
}

std::string joinedResources(const PlanTask& task) {
  std::string joined;
  for (const auto& resource : task.resources) {
    // Compared by address, not by value, so a second resource with the same name as the first
    // still gets its separator.
    if (&resource != &task.resources.front()) joined += ", ";
    joined += resource;
  }
  return joined;
}

}  // namespace

const std::array<std::string, 11>& ProjectPlan::defaultColumnNames() {
  static const std::array<std::string, 11> names = {"ID",        "WBS",           "Task Name",  "Duration (days)",
                                                    "Start",     "Finish",        "% Complete", "Predecessors",
                                                    "Resources", "Outline Level", "Notes"};
  return names;
}

// setTasks() has to run before the fallback times are sought, because they are read from tasks_
// and the parameter has been moved from by then. The parameters hide the members of the same name,
// hence this->.
ProjectPlan::ProjectPlan(std::string name, std::vector<PlanTask> tasks, std::int64_t minutesPerDay,
                         std::optional<PlanTime> start, std::optional<PlanTime> finish)
    : name(std::move(name)), minutesPerDay(std::clamp<std::int64_t>(minutesPerDay, 1, 1440)) {
  setTasks(std::move(tasks));
  this->start = start ? start : extremeTime(tasks_, &PlanTask::start, std::less<>());
  this->finish = finish ? finish : extremeTime(tasks_, &PlanTask::finish, std::greater<>());
  setColumnNames({defaultColumnNames().begin(), defaultColumnNames().end()});
}

void ProjectPlan::setTasks(std::vector<PlanTask> tasks) {
  tasks_ = std::move(tasks);
  idByUID_.clear();
  idByUID_.reserve(tasks_.size());
  // try_emplace leaves an existing entry alone, which is what makes the first task of a shared uid
  // win.
  for (const auto& task : tasks_) idByUID_.try_emplace(task.uid, task.id);
}

void ProjectPlan::setColumnNames(std::vector<std::string> names) {
  columnNames_ = std::move(names);
  columns_.clear();
  // Runs over the fixed kinds, not the given names: surplus names stay in columnNames_ but create
  // no column.
  for (std::size_t i = 0; i < columnKinds.size(); ++i) {
    const std::string& name = i < columnNames_.size() ? columnNames_[i] : defaultColumnNames()[i];
    columns_.push_back(ColumnInfo{name, columnKinds[i], ""});
  }
}

std::int64_t ProjectPlan::overallPercentComplete() const {
  double total = 0;
  double done = 0;
  for (const auto& task : tasks_) {
    if (task.isSummary) continue;
    // Tasks with no duration, or one of zero, weigh nothing. Example: 480 minutes at 50 % and 960
    // at 100 % give 240 + 960 = 1200 done of 1440, so 83.
    double weight = task.durationMinutes && *task.durationMinutes > 0 ? static_cast<double>(*task.durationMinutes) : 0;
    total += weight;
    done += static_cast<double>(task.percentComplete) * weight / 100;
  }
  // Without any weight, as in a plan of milestones alone, the division below would be by zero.
  if (!(total > 0)) return 0;
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::round(done / total * 100)), 0, 100);
}

std::string ProjectPlan::durationText(double days) {
  std::string s = text::formatFixed(days, 2);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

std::string ProjectPlan::predecessorText(const PlanTask& task) const {
  std::string out;
  for (const auto& link : task.predecessors) {
    if (&link != &task.predecessors.front()) out += ", ";
    auto it = idByUID_.find(link.uid);
    // A link may name a uid that no task of the plan has; it is shown as "?" so that the link is
    // not lost.
    out += it == idByUID_.end() ? "?" : std::to_string(it->second);
    if (link.type != "FS") out += link.type;
  }
  return out;
}

CellValue ProjectPlan::cell(std::int64_t row, std::int64_t column) const {
  CellValue out;
  cellInto(row, column, out);
  return out;
}

void ProjectPlan::cellInto(std::int64_t row, std::int64_t column, CellValue& out) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= static_cast<std::int64_t>(columnKinds.size())) {
    out = CellValue::null();
    return;
  }
  const PlanTask& task = tasks_[static_cast<std::size_t>(row)];
  // Empty text becomes null here, whereas the task name in column 2 is stored as text even when
  // empty.
  auto textOrNull = [&out](const std::string& s) {
    if (s.empty()) {
      out = CellValue::null();
    } else {
      out.assignText(s);
    }
  };
  // text is a callable, so the joined string is built only for a list that has entries.
  auto listOrNull = [&out](bool empty, auto text) {
    if (empty) {
      out = CellValue::null();
    } else {
      out.assignText(text());
    }
  };
  switch (column) {
    case 0: out = CellValue::ofInteger(task.id); break;
    case 1: textOrNull(task.outlineNumber); break;
    case 2: out.assignText(task.name); break;
    case 3:
      if (task.durationMinutes) {
        // With 480 minutes per day, 1200 minutes are 2.5 days. The cell takes the unrounded number
        // along with its two-decimal text, so 100 minutes show as 0.21.
        double days = static_cast<double>(*task.durationMinutes) / static_cast<double>(minutesPerDay);
        out.assignNumber(days, durationText(days));
      } else {
        out = CellValue::null();
      }
      break;
    case 4: out = task.start ? task.start->cellValue() : CellValue::null(); break;
    case 5: out = task.finish ? task.finish->cellValue() : CellValue::null(); break;
    case 6: out = CellValue::ofInteger(task.percentComplete); break;
    case 7: listOrNull(task.predecessors.empty(), [&] { return predecessorText(task); }); break;
    case 8: listOrNull(task.resources.empty(), [&] { return joinedResources(task); }); break;
    case 9: out = CellValue::ofInteger(task.outlineLevel); break;
    case 10: textOrNull(task.notes); break;
  }
}

}  // namespace vx
