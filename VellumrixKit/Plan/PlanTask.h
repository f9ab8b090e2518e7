#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VellumrixKit/Plan/PlanTime.h"

namespace vx {

// One task of a plan, as the file gave it.
struct PlanTask {
  // A link to the task this one depends on; type is "FF", "FS", "SF" or "SS".
  struct Link {
    std::int64_t uid = 0;
    std::string type = "FS";

    friend bool operator==(const Link&, const Link&) = default;
  };

  std::int64_t uid = 0;
  std::int64_t id = 0;  // what a view takes as the task's identity
  std::string name;
  std::int64_t outlineLevel = 1;
  std::string outlineNumber;  // outline number or WBS code
  std::optional<PlanTime> start;
  std::optional<PlanTime> finish;
  std::optional<std::int64_t> durationMinutes;
  std::int64_t percentComplete = 0;
  bool isSummary = false;
  bool isMilestone = false;
  std::vector<Link> predecessors;
  std::vector<std::string> resources;  // names, in assignment order
  std::string notes;

  // The outline number is left out: two files may number the same tasks differently.
  friend bool operator==(const PlanTask& a, const PlanTask& b);
};

}  // namespace vx

template <>
struct std::hash<vx::PlanTask> {
  std::size_t operator()(const vx::PlanTask& t) const noexcept;
};
