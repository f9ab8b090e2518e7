#pragma once
// Keeps only the latest of overlapping requests: each request takes a fresh token when it
// begins, and its answer is used only while that token is still current. A plain value without
// a lock; its owner changes it from one thread.

#include <optional>

#include "AIKit/UUID.h"

namespace vx::ai {

struct AIRequestGate {
  std::optional<UUID> current;

  UUID begin();
  void clear() { current.reset(); }
  bool isCurrent(const UUID& token) const { return current && *current == token; }
  // Ends the request when `token` is current; false, and no change, otherwise.
  bool finish(const UUID& token);
  bool isBusy() const { return current.has_value(); }

  friend bool operator==(const AIRequestGate&, const AIRequestGate&) = default;
};

}  // namespace vx::ai
