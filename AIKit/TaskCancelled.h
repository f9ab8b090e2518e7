#pragma once
// Thrown by waiting code whose task was cancelled; `AIFailure::from` turns it into a
// `cancelled` failure with an empty message.

#include <exception>

namespace vx::ai {

struct TaskCancelled : std::exception {
  const char* what() const noexcept override { return "task cancelled"; }
};

}  // namespace vx::ai
