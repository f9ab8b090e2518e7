/*
 * Does calendar arithmetic on plain integers: checks dates, turns them into running day numbers
 * and back, parses and prints them, and derives spreadsheet serials and hashes. The serial goes
 * through the day number, and parsing hands out a date only after isValid(). Both conversions
 * count the year from March, which puts the leap day at its end.
 */
#include "VellumrixKit/Table/DayDate.h"

#include <charconv>

#include "TextKit/Text.h"

namespace vx {
namespace {

bool isLeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; isValid() tests the month first and relies on && to
// stop there.
std::int64_t daysInMonth(std::int64_t y, std::int64_t m) {
  static constexpr std::int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// C++ division truncates toward zero; this rounds down, so -1 by 4 gives -1 rather than 0.
std::int64_t floorDivide(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

// "%0*lld" without printf, which costs more than the rest of an exported date cell.
void appendPadded(std::string& out, std::int64_t value, int width) {
  char digits[24];
  // Negating as unsigned also holds for the smallest int64, whose positive counterpart does not
  // fit.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  auto length = static_cast<int>(end - digits);
  // The sign takes one place of the width, as in printf: -5 at width 4 gives -005.
  if (value < 0) {
    out.push_back('-');
    --width;
  }
  if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
  out.append(digits, end);
}

}  // namespace

bool DayDate::isValid() const {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

std::int64_t DayDate::julianDay() const {
  // a is 1 for January and February, which then count as months 10 and 11 of the year before;
  // March is month 0.
  std::int64_t a = (14 - month) / 12;
  std::int64_t y = year + 4800 - a;
  std::int64_t m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

DayDate DayDate::fromJulianDay(std::int64_t j) {
  // Floor division keeps the cycles right before day −32,044 too, where truncation would not.
  std::int64_t a = j + 32044;
  std::int64_t b = floorDivide(4 * a + 3, 146097);
  // b counts centuries and c is the day within one. c is never negative, so plain division serves
  // from here on.
  std::int64_t c = a - floorDivide(146097 * b, 4);
  std::int64_t d = (4 * c + 3) / 1461;
  std::int64_t e = c - 1461 * d / 4;
  std::int64_t m = (5 * e + 2) / 153;
  return DayDate{100 * b + d - 4800 + m / 10, m + 3 - 12 * (m / 10), e - (153 * m + 2) / 5 + 1};
}

std::optional<DayDate> DayDate::fromYYYYMMDD(std::string_view text) {
  std::string_view t = text::trim(text);
  if (t.size() != 8) return std::nullopt;
  // size() counts bytes, so allowing ASCII only makes the cuts below fall between characters.
  for (char ch : t) {
    if (static_cast<unsigned char>(ch) >= 0x80) return std::nullopt;
  }
  auto year = text::parseInteger(t.substr(0, 4));
  auto month = text::parseInteger(t.substr(4, 2));
  auto day = text::parseInteger(t.substr(6, 2));
  if (!year || !month || !day) return std::nullopt;
  DayDate date{*year, *month, *day};
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::string DayDate::isoText() const {
  std::string out;
  appendISOText(out);
  return out;
}

void DayDate::appendISOText(std::string& out) const {
  if (year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99) {
    // Every real date: ten characters in one piece.
    char text[10] = {static_cast<char>('0' + year / 1000),
                     static_cast<char>('0' + year / 100 % 10),
                     static_cast<char>('0' + year / 10 % 10),
                     static_cast<char>('0' + year % 10),
                     '-',
                     static_cast<char>('0' + month / 10),
                     static_cast<char>('0' + month % 10),
                     '-',
                     static_cast<char>('0' + day / 10),
                     static_cast<char>('0' + day % 10)};
    out.append(text, sizeof text);
    return;
  }
  appendPadded(out, year, 4);
  out.push_back('-');
  appendPadded(out, month, 2);
  out.push_back('-');
  appendPadded(out, day, 2);
}

std::optional<std::int64_t> DayDate::spreadsheetSerial() const {
  // 1900-03-01 gives 61. Spreadsheets count a 29 February 1900 that never was, so serials for
  // earlier days would be off by one.
  if (*this < DayDate{1900, 3, 1}) return std::nullopt;
  return julianDay() - 2415019;
}

}  // namespace vx

std::size_t std::hash<vx::DayDate>::operator()(const vx::DayDate& d) const noexcept {
  std::size_t h = std::hash<std::int64_t>()(d.year);
  h = h * 1000003u ^ std::hash<std::int64_t>()(d.month);
  return h * 1000003u ^ std::hash<std::int64_t>()(d.day);
}
