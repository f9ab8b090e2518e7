/*
 * Builds project plans in memory for tests, from single tasks up to whole plans. planTask makes
 * one task and lets a callback adjust its other fields, and planOf wraps a list of tasks in a
 * shared ProjectPlan. The two larger builders make their lists with the first and hand them to the
 * second. Task identifiers come from one counter that lives as long as the process, so they depend
 * on what was built before.
 */
#include "GanttFixtures.h"

namespace vx::testing {

PlanTime planTime(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t minutes) {
  return PlanTime{DayDate{year, month, day}, minutes};
}

PlanTask planTask(std::string name, std::optional<PlanTime> start, std::optional<PlanTime> finish,
                  const std::function<void(PlanTask&)>& more) {
  // Shared by every call, so a second plan's uids carry on where the first one's ended. A test
  // should read a uid from the task rather than expect a plan to start at 1.
  static std::int64_t nextUID = 1;
  PlanTask task;
  task.uid = task.id = nextUID++;
  task.name = std::move(name);
  task.start = start;
  task.finish = finish;
  // Runs last so that the callback can override anything set above, even the uid. The default is
  // an empty function, and calling that would throw.
  if (more) more(task);
  return task;
}

std::shared_ptr<ProjectPlan> planOf(std::vector<PlanTask> tasks, std::optional<PlanTime> start,
                                    std::optional<PlanTime> finish) {
  return std::make_shared<ProjectPlan>("Plan", std::move(tasks), 480, start, finish);
}

std::shared_ptr<ProjectPlan> numberedPlan(std::int64_t count, PlanTime firstMonday) {
  std::vector<PlanTask> tasks;
  tasks.reserve(static_cast<std::size_t>(count));
  // Only the day of firstMonday counts; its minutes are ignored.
  std::int64_t monday = firstMonday.day.julianDay();
  for (std::int64_t i = 0; i < count; ++i) {
    // Groups as (i % 500) * 7, so the weeks start over after 500 tasks: task 499 starts 3493 days
    // after the first Monday and task 500 is back on it. Large counts thus stay within a bounded
    // span of dates.
    std::int64_t day = monday + i % 500 * 7;
    tasks.push_back(planTask("Task " + std::to_string(i), PlanTime{DayDate::fromJulianDay(day), 480},
                             PlanTime{DayDate::fromJulianDay(day + 4), 1020},
                             [](PlanTask& t) { t.percentComplete = 10; }));
  }
  return planOf(std::move(tasks));
}

std::shared_ptr<ProjectPlan> officeMovePlan() {
  auto level = [](std::int64_t l) { return [l](PlanTask& t) { t.outlineLevel = l; }; };
  // The duration is a fixed 480 whatever the dates: the floor survey spans 4 to 6 March and still
  // gets 480.
  auto done = [](std::int64_t level, std::int64_t percent) {
    return [=](PlanTask& t) {
      t.outlineLevel = level;
      t.percentComplete = percent;
      t.durationMinutes = 480;
    };
  };
  auto summary = [](PlanTask& t) {
    t.isSummary = true;
    t.percentComplete = 50;
  };
  auto milestone = [](std::int64_t level) {
    return [level](PlanTask& t) {
      t.isMilestone = true;
      t.outlineLevel = level;
    };
  };
  // Leaves isMilestone alone, so a task of no length can be told apart from a marked milestone.
  auto zeroMinutes = [](PlanTask& t) {
    t.durationMinutes = 0;
    t.outlineLevel = 2;
  };
  // A braced list is evaluated left to right, so uids rise in list order. The unnamed task sits at
  // level 4 straight after one at level 2, which gives the outline a skipped level.
  std::vector<PlanTask> tasks{
      planTask("Preparation", planTime(2024, 3, 4, 480), planTime(2024, 3, 15, 1020), summary),
      planTask("Survey the new floor", planTime(2024, 3, 4, 480), planTime(2024, 3, 6, 1020), done(2, 100)),
      planTask("Order archive shelves and the cabling for the server room", planTime(2024, 3, 6, 480),
               planTime(2024, 3, 12, 1020), done(2, 60)),
      planTask("Lease signed", planTime(2024, 3, 8, 1020), planTime(2024, 3, 8, 1020), milestone(2)),
      planTask("Plan the seating", planTime(2024, 3, 11, 480), planTime(2024, 3, 15, 1020), done(2, 0)),
      planTask("Move", planTime(2024, 3, 18, 480), planTime(2024, 4, 5, 1020), [](PlanTask& t) { t.isSummary = true; }),
      planTask("Pack the archive", planTime(2024, 3, 18, 480), planTime(2024, 3, 22, 1020), done(2, 30)),
      planTask("Label every box", planTime(2024, 3, 19, 480), planTime(2024, 3, 21, 1020), done(3, 80)),
      planTask("Removal day", planTime(2024, 3, 25, 480), planTime(2024, 3, 25, 480), zeroMinutes),
      planTask("Unpack", planTime(2024, 3, 26, 480), planTime(2024, 4, 5, 1020), done(2, 5)),
      planTask("", planTime(2024, 3, 27, 480), planTime(2024, 3, 29, 1020), level(4)),
      planTask("Open for business", planTime(2024, 4, 8, 480), planTime(2024, 4, 8, 480), milestone(1)),
      planTask("Party (date to be fixed)", std::nullopt, std::nullopt, level(1)),
      planTask("Review", planTime(2024, 4, 9, 480), std::nullopt, level(1)),
  };
  auto plan = planOf(std::move(tasks));
  // Replaces the name "Plan" that planOf gives.
  plan->name = "Office move";
  plan->cutShortAtLine = 412;
  return plan;
}

}  // namespace vx::testing
