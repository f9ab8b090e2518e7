#pragma once
// Plans for the Gantt chart's tests.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VellumrixKit/Plan/ProjectPlan.h"

namespace vx::testing {

PlanTime planTime(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t minutes = 0);

PlanTask planTask(std::string name, std::optional<PlanTime> start, std::optional<PlanTime> finish,
                  const std::function<void(PlanTask&)>& more = {});

std::shared_ptr<ProjectPlan> planOf(std::vector<PlanTask> tasks, std::optional<PlanTime> start = std::nullopt,
                                    std::optional<PlanTime> finish = std::nullopt);

// Weekly tasks of 5 days from a Monday, 10 percent done each, numbered "Task 0", "Task 1"…
std::shared_ptr<ProjectPlan> numberedPlan(std::int64_t count, PlanTime firstMonday);

// A small office move: summaries, milestones, weekends, a task without dates, a long name
// and deep outline levels; cut short in its tail.
std::shared_ptr<ProjectPlan> officeMovePlan();

}  // namespace vx::testing
