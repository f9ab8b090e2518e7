#pragma once

#include "VellumrixKit/Table/DayDate.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vx {

// One cell as the file held it. Its one core text, equality and total order serve search,
// filters, sorting, the writers, Copy Row and the filter asker alike.
class CellValue {
 public:
  // Order of the cases as declared; `bool` is a keyword, so its case is `boolean`.
  enum class Kind : std::uint8_t { text, number, integer, date, dateTime, boolean, binary, unreadable, null };

  CellValue() = default;
  static CellValue ofText(std::string text);
  // The value is what compares; the text (already trimmed) is what shows, searches and exports.
  static CellValue ofNumber(double value, std::string text);
  static CellValue ofInteger(std::int64_t value);
  static CellValue ofDate(DayDate date);
  static CellValue ofDateTime(DayDate date, std::int64_t milliseconds);
  static CellValue ofBool(bool value);
  static CellValue ofBinary(std::int64_t byteCount);
  // A value that is present but cannot be read; reason is "value", "memo" or "block".
  static CellValue ofUnreadable(std::string reason);
  static CellValue null() { return CellValue(); }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::null; }

  // Payloads; each is meaningful only for its own kinds.
  const std::string& string() const { return string_; }  // text, number's text, unreadable reason
  double numberValue() const { return number_; }
  std::int64_t integerValue() const { return integer_; }  // integer, binary byte count
  bool boolValue() const { return integer_ != 0; }
  std::int64_t byteCount() const { return integer_; }
  std::int64_t milliseconds() const { return integer_; }
  const DayDate& date() const { return date_; }

  // The core text.
  std::string text() const;
  void appendText(std::string& out) const;

  // "%02d:%02d:%02d" of a millisecond count since midnight; negative counts as 0.
  static std::string timeText(std::int64_t milliseconds);

  friend bool operator==(const CellValue& a, const CellValue& b);
  // The total order: a strict weak order. Numbers that are NaN come before every other number.
  friend bool operator<(const CellValue& a, const CellValue& b);

  // Lets hot loops reuse one cell's text buffer.
  void assignText(std::string_view text);
  void assignNumber(double value, std::string_view text);
  // The same cells as ofDate and ofBool give, keeping the text buffer.
  void assignDate(DayDate date);
  void assignBool(bool value);

 private:
  Kind kind_ = Kind::null;
  std::string string_;
  double number_ = 0;
  std::int64_t integer_ = 0;
  DayDate date_;
};

}  // namespace vx

template <>
struct std::hash<vx::CellValue> {
  std::size_t operator()(const vx::CellValue& c) const noexcept;
};
