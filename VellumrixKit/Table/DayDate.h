#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// A calendar day in the proleptic Gregorian calendar. Holds any three integers; isValid() says
// whether they form a real date between the years 1 and 9999.
struct DayDate {
  std::int64_t year = 1;
  std::int64_t month = 1;
  std::int64_t day = 1;

  bool isValid() const;
  // Meant for valid dates.
  std::int64_t julianDay() const;
  // Any day number, negative ones included; the result is not checked.
  static DayDate fromJulianDay(std::int64_t julianDay);
  // Eight ASCII characters YYYYMMDD after trimming blanks, forming a valid date.
  static std::optional<DayDate> fromYYYYMMDD(std::string_view text);
  // "%04d-%02d-%02d"; also the date's description.
  std::string isoText() const;
  void appendISOText(std::string& out) const;
  // Days since 1899-12-30 as a spreadsheet counts them; none before 1900-03-01.
  std::optional<std::int64_t> spreadsheetSerial() const;

  friend bool operator==(const DayDate&, const DayDate&) = default;
  friend auto operator<=>(const DayDate&, const DayDate&) = default;
};

}  // namespace vx

template <>
struct std::hash<vx::DayDate> {
  std::size_t operator()(const vx::DayDate& d) const noexcept;
};
