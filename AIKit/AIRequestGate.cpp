/*
 * Issues and retires request tokens; beginning again makes the earlier token stale.
 */
#include "AIKit/AIRequestGate.h"

namespace vx::ai {

UUID AIRequestGate::begin() {
  current = UUID::random();
  return *current;
}

bool AIRequestGate::finish(const UUID& token) {
  if (!isCurrent(token)) return false;
  current.reset();
  return true;
}

}  // namespace vx::ai
