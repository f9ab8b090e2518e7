#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "VellumrixKit/Export/ByteBuffer.h"
#include "VellumrixKit/Table/RecordTable.h"

// CSV text and Excel workbooks of the rows a grid shows. Both writers read the table only
// through RecordTable, take the row indexes in display order, and return the whole file.
namespace vx::TableExport {

// Data rows a worksheet receives under its header row (the sheet's last row is 1,048,576).
inline constexpr std::int64_t maxRows = 1'048'575;
// UTF-16 code units of text a workbook cell receives.
inline constexpr std::int64_t maxCellText = 32'767;

// The workbook writer's one failure, also thrown by ZipPackage::finish().
class Failure : public std::exception {
 public:
  enum class Case { tooLarge };
  // The package would pass the zip writer's byte limit.
  static constexpr Case tooLarge = Case::tooLarge;

  explicit Failure(Case which) : which_(which) {}
  Case which() const { return which_; }
  const char* what() const noexcept override { return "the workbook would be too large"; }
  friend bool operator==(const Failure& a, const Failure& b) { return a.which_ == b.which_; }

 private:
  Case which_;
};

struct Workbook {
  ByteBuffer data;  // the complete .xlsx file
  // Data cells whose text was cut to maxCellText; header texts are never cut.
  std::int64_t cutCells = 0;
};

// Never fails.
ByteBuffer csv(const RecordTable& table, const RowList& rows);
// Writes at most maxRows rows. Throws Failure (tooLarge).
Workbook xlsx(const RecordTable& table, const RowList& rows, std::string_view sheetName);

// The CSV field of one cell: formula guard for text cells, then quoting.
std::string csvField(const RecordTable& table, std::int64_t row, std::int64_t column);
// Holds a line feed, a carriage return, a double quote or a comma.
bool needsQuotes(std::string_view text);
// An optional leading "-", ASCII digits and at most one ".", with at least one digit.
bool isPlainDecimal(std::string_view text);
// Digits from the first non-zero digit to the last non-zero digit; other characters ignored.
std::int64_t significantDigits(std::string_view text);
// For XML character data and attribute values; drops the characters XML cannot hold.
std::string xmlEscaped(std::string_view text);

struct CleanedText {
  std::string text;
  bool cut = false;
  friend bool operator==(const CleanedText&, const CleanedText&) = default;
};
// Drops the characters XML cannot hold, then cuts to whole characters within maxCellText.
CleanedText cleanedCellText(std::string_view text);
// A worksheet name Excel accepts.
std::string safeSheetName(std::string_view name);
// 1 is A, 26 is Z, 27 is AA.
std::string columnLetters(std::int64_t number);

}  // namespace vx::TableExport
