#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VellumrixKit/Table/RecordTable.h"

// The rows a grid shows, written as one table of a new SQLite database.
namespace vx::SQLiteExport {

class Failure : public std::exception {
 public:
  // The library's message for the step that failed, or "open" when the file could not be opened;
  // with the system's error number behind it where there is one (a full disk, a failed write).
  static Failure sqlite(std::string message, int errorNumber = 0) { return Failure(std::move(message), errorNumber); }

  const std::string& message() const { return message_; }
  // 0 when the library gave no reason of the system's.
  int errorNumber() const { return errorNumber_; }
  const char* what() const noexcept override { return message_.c_str(); }
  friend bool operator==(const Failure& a, const Failure& b) {
    return a.message_ == b.message_ && a.errorNumber_ == b.errorNumber_;
  }

 private:
  Failure(std::string message, int errorNumber) : message_(std::move(message)), errorNumber_(errorNumber) {}
  std::string message_;
  int errorNumber_;
};

// Replaces any file at `file` with a database holding one table of `rows`; a regular file there
// stays the same file, emptied first. On failure the file stays where it is: the caller deletes
// it. Throws Failure.
void write(const RecordTable& table, const RowList& rows, std::string_view tableName,
           const std::filesystem::path& file);

// A double quote, the name with every double quote doubled, a double quote.
std::string quotedIdentifier(std::string_view name);
// Never empty, never in the library's reserved sqlite_ space.
std::string safeTableName(std::string_view name);
// Names unique without regard to case; empty names become column1, column2, ...
std::vector<std::string> uniqueColumnNames(const std::vector<std::string>& names);
// The number and integer columns whose numbers would lose digits as database numbers.
std::set<std::int64_t> textColumns(const RecordTable& table, const RowList& rows);
std::vector<std::string> columnDefinitions(const std::vector<std::string>& uniqueNames,
                                           const std::vector<ColumnInfo>& columns,
                                           const std::set<std::int64_t>& textColumns);

}  // namespace vx::SQLiteExport
