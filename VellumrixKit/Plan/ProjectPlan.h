#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "VellumrixKit/Plan/PlanTask.h"
#include "VellumrixKit/Plan/PlanTime.h"
#include "VellumrixKit/Table/RecordTable.h"

namespace vx {

// A plan read from Project XML: its tasks in file order as a table of eleven fixed columns,
// searched, sorted, filtered and exported like any other table.
class ProjectPlan final : public RecordTable {
 public:
  static const std::array<std::string, 11>& defaultColumnNames();

  // Minutes per day are clamped to 1–1440; a missing start or finish falls back to the
  // tasks' earliest start and latest finish.
  ProjectPlan(std::string name, std::vector<PlanTask> tasks, std::int64_t minutesPerDay, std::optional<PlanTime> start,
              std::optional<PlanTime> finish);

  std::string name;
  std::int64_t unreadableTasks = 0;  // task elements dropped for want of a usable UID
  std::int64_t minutesPerDay = 480;
  std::optional<PlanTime> start;
  std::optional<PlanTime> finish;
  std::optional<std::int64_t> cutShortAtLine;  // where a broken file stopped being read

  const std::vector<PlanTask>& tasks() const { return tasks_; }
  // Also rebuilds idByUID.
  void setTasks(std::vector<PlanTask> tasks);
  // Each task's id by its uid; the first task of a shared uid wins.
  const std::unordered_map<std::int64_t, std::int64_t>& idByUID() const { return idByUID_; }

  const std::vector<std::string>& columnNames() const { return columnNames_; }
  // Missing entries take the default names.
  void setColumnNames(std::vector<std::string> names);

  // Done share of the non-summary tasks weighted by duration, 0–100.
  std::int64_t overallPercentComplete() const;

  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return static_cast<std::int64_t>(tasks_.size()); }
  // Out-of-range rows and columns give null.
  CellValue cell(std::int64_t row, std::int64_t column) const override;
  void cellInto(std::int64_t row, std::int64_t column, CellValue& out) const override;

  // "%.2f" of the days with trailing zeros and a trailing point removed (2.5, 3, 0.21).
  static std::string durationText(double days);
  // Predecessor ids with their link types unless "FS", joined by ", " (3, 5SS, ?FF).
  std::string predecessorText(const PlanTask& task) const;

 private:
  std::vector<PlanTask> tasks_;
  std::unordered_map<std::int64_t, std::int64_t> idByUID_;
  std::vector<std::string> columnNames_;
  std::vector<ColumnInfo> columns_;
};

}  // namespace vx
