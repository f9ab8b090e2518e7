/*
 * Compares tasks field by field and hashes them in a way that agrees with that comparison.
 */
#include "VellumrixKit/Plan/PlanTask.h"

#include <tuple>

#include "VellumrixKit/DBF/ByteOrder.h"

namespace vx {

bool operator==(const PlanTask& a, const PlanTask& b) {
  auto fields = [](const PlanTask& t) {
    return std::tie(t.uid, t.id, t.name, t.outlineLevel, t.start, t.finish, t.durationMinutes, t.percentComplete,
                    t.isSummary, t.isMilestone, t.resources, t.predecessors, t.notes);
  };
  return fields(a) == fields(b);
}

}  // namespace vx

// Mixes uid, id and name, all of which equality compares too, so equal tasks hash alike;
// outlineNumber, which equality ignores, must stay out.
std::size_t std::hash<vx::PlanTask>::operator()(const vx::PlanTask& t) const noexcept {
  std::size_t h = std::hash<std::int64_t>{}(t.uid);
  vx::bytes::hashCombine(h, std::hash<std::int64_t>{}(t.id));
  vx::bytes::hashCombine(h, std::hash<std::string>{}(t.name));
  return h;
}
