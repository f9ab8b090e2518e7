#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "VellumrixKit/Table/CellValue.h"
#include "VellumrixKit/Table/DayDate.h"

namespace vx {

// A day and the minutes since its midnight (0 to 1439 in every value the reader makes).
struct PlanTime {
  DayDate day;
  std::int64_t minutes = 0;

  // A Project XML date-time such as 2024-03-05T08:00:00; none when malformed.
  static std::optional<PlanTime> fromProjectText(std::string_view text);

  // Julian day × 1440 + minutes: the one scale on which plan times are ordered.
  std::int64_t absoluteMinutes() const { return day.julianDay() * 1440 + minutes; }
  CellValue cellValue() const { return CellValue::ofDateTime(day, minutes * 60'000); }

  friend bool operator==(const PlanTime&, const PlanTime&) = default;
  friend auto operator<=>(const PlanTime& a, const PlanTime& b) { return a.absoluteMinutes() <=> b.absoluteMinutes(); }
};

// Optional sign and ASCII digits within 64 bits, nothing else (no blanks, no "+-").
std::optional<std::int64_t> parseWholeNumber(std::string_view text);

}  // namespace vx

template <>
struct std::hash<vx::PlanTime> {
  std::size_t operator()(const vx::PlanTime& t) const noexcept;
};
