#pragma once
// Sleeping on the clock that keeps counting while the computer sleeps (CLOCK_BOOTTIME), so a
// time limit holds across a suspend. Condition variables cannot wait on that clock.

#include <chrono>
#include <stop_token>

namespace vx::ai {

// Sleeps for `duration`; a stop request ends the sleep at once. True when the whole duration
// passed without a stop request. Zero, negative and NaN durations do not sleep.
bool sleepOnBootClock(std::chrono::duration<double> duration, std::stop_token stop);

}  // namespace vx::ai
