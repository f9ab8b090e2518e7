#include "VellumrixKit/Export/SQLiteExport.h"

#include <sqlite3.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_set>

#include "VellumrixKit/Export/TableExport.h"

namespace vx::SQLiteExport {
namespace {

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

[[noreturn]] void fail(sqlite3* db) { throw Failure::sqlite(sqlite3_errmsg(db)); }

void execute(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db);
}

// An optional sign and ASCII digits, within 64 bits.
std::optional<std::int64_t> wholeDecimal(std::string_view t) {
  std::string_view digits = t;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
  }
  std::string_view body = t.front() == '-' ? t : digits;
  std::int64_t value = 0;
  auto result = std::from_chars(body.data(), body.data() + body.size(), value);
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

// Locale-independent full Unicode lower-case mapping.
std::string lowerCased(std::string_view name) {
  bool ascii = true;
  for (char ch : name) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  if (ascii) {
    std::string lower(name);
    for (char& ch : lower) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    return lower;
  }
  std::string lower;
  icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lower);
  return lower;
}

bool losesDigitsAsNumber(ColumnKind kind, std::string_view t) {
  if (!TableExport::isPlainDecimal(t)) return false;
  // A whole number of 16 to 19 digits is no exception in a number column: as REAL it would
  // lose digits.
  if (kind == ColumnKind::number) return TableExport::significantDigits(t) > 15;
  return !wholeDecimal(t) && t.find('.') == std::string_view::npos;
}

// Binds one row's cells. Each column keeps its own cell and text buffer, which stay untouched
// until the row has been stepped, so texts are bound without the library copying them.
class RowBinder {
 public:
  RowBinder(sqlite3_stmt* stmt, const std::set<std::int64_t>& textColumns, std::size_t columnCount)
      : stmt_(stmt), isText_(columnCount, false), cells_(columnCount), texts_(columnCount) {
    for (std::int64_t c : textColumns) isText_[static_cast<std::size_t>(c)] = true;
  }

  void bindRow(const RecordTable& table, std::int64_t row) {
    for (std::size_t c = 0; c < cells_.size(); ++c) {
      table.cellInto(row, static_cast<std::int64_t>(c), cells_[c]);
      bind(static_cast<int>(c) + 1, c);
    }
  }

 private:
  void bind(int parameter, std::size_t column) {
    using K = CellValue::Kind;
    const CellValue& cell = cells_[column];
    switch (cell.kind()) {
      case K::text: return bindText(parameter, cell.string());
      case K::number: return bindNumber(parameter, column, cell);
      case K::integer:
        if (isText_[column]) return bindCoreText(parameter, column);
        sqlite3_bind_int64(stmt_, parameter, cell.integerValue());
        return;
      case K::date:
      case K::dateTime: return bindCoreText(parameter, column);
      case K::boolean: sqlite3_bind_int(stmt_, parameter, cell.boolValue() ? 1 : 0); return;
      case K::binary:
      case K::unreadable:
      case K::null: sqlite3_bind_null(stmt_, parameter); return;
    }
  }

  void bindText(int parameter, std::string_view s) {
    sqlite3_bind_text64(stmt_, parameter, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
  }

  void bindCoreText(int parameter, std::size_t column) {
    std::string& text = texts_[column];
    text.clear();
    cells_[column].appendText(text);
    bindText(parameter, text);
  }

  void bindNumber(int parameter, std::size_t column, const CellValue& cell) {
    std::string_view t = cell.string();
    if (isText_[column]) return bindText(parameter, t);
    if (auto whole = wholeDecimal(t)) {
      sqlite3_bind_int64(stmt_, parameter, *whole);
    } else if (std::isfinite(cell.numberValue())) {
      sqlite3_bind_double(stmt_, parameter, cell.numberValue());
    } else {
      sqlite3_bind_null(stmt_, parameter);
    }
  }

  sqlite3_stmt* stmt_;
  std::vector<bool> isText_;
  std::vector<CellValue> cells_;
  std::vector<std::string> texts_;
};

}  // namespace

std::string quotedIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char ch : name) {
    if (ch == '"') quoted.push_back('"');
    quoted.push_back(ch);
  }
  quoted.push_back('"');
  return quoted;
}

std::string safeTableName(std::string_view name) {
  if (name.empty()) return "table1";
  if (lowerCased(name).starts_with("sqlite_")) return "table_" + std::string(name);
  return std::string(name);
}

std::vector<std::string> uniqueColumnNames(const std::vector<std::string>& names) {
  std::vector<std::string> unique;
  unique.reserve(names.size());
  std::unordered_set<std::string> taken;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Generated names meet the same clash checks as given ones.
    std::string name = names[i].empty() ? "column" + std::to_string(i + 1) : names[i];
    std::string candidate = name;
    for (std::int64_t k = 2; taken.contains(lowerCased(candidate)); ++k) candidate = name + "_" + std::to_string(k);
    taken.insert(lowerCased(candidate));
    unique.push_back(std::move(candidate));
  }
  return unique;
}

std::set<std::int64_t> textColumns(const RecordTable& table, const RowList& rows) {
  std::set<std::int64_t> result;
  const auto& columns = table.columns();
  CellValue cell;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (!isNumeric(columns[c].kind)) continue;
    for (std::int64_t row : rows) {
      table.cellInto(row, static_cast<std::int64_t>(c), cell);
      if (cell.kind() == CellValue::Kind::number && losesDigitsAsNumber(columns[c].kind, cell.string())) {
        result.insert(static_cast<std::int64_t>(c));
        break;
      }
    }
  }
  return result;
}

std::vector<std::string> columnDefinitions(const std::vector<std::string>& uniqueNames,
                                           const std::vector<ColumnInfo>& columns,
                                           const std::set<std::int64_t>& textColumns) {
  std::vector<std::string> definitions;
  definitions.reserve(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::string_view type = "TEXT";
    if (!textColumns.contains(static_cast<std::int64_t>(c))) {
      switch (columns[c].kind) {
        case ColumnKind::number: type = "REAL"; break;
        case ColumnKind::integer:
        case ColumnKind::boolean: type = "INTEGER"; break;
        case ColumnKind::binary: type = "BLOB"; break;
        case ColumnKind::text:
        case ColumnKind::date:
        case ColumnKind::dateTime:
        case ColumnKind::memo: type = "TEXT"; break;
      }
    }
    definitions.push_back(quotedIdentifier(uniqueNames[c]) + " " + std::string(type));
  }
  return definitions;
}

void write(const RecordTable& table, const RowList& rows, std::string_view tableName,
           const std::filesystem::path& file) {
  // Debian's library reads names that begin with "file:" as URIs; an absolute path never does.
  std::error_code ignored;
  std::filesystem::path path = std::filesystem::absolute(file, ignored);
  if (path.empty()) path = file;
  std::filesystem::remove(path, ignored);

  // The connection never leaves this call, so the library need not lock it around each call.
  constexpr int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  sqlite3* opened = nullptr;
  int status = sqlite3_open_v2(path.c_str(), &opened, flags, nullptr);
  Connection connection(opened, &sqlite3_close);  // closed also when opening failed half-way
  if (status != SQLITE_OK || opened == nullptr) throw Failure::sqlite("open");
  sqlite3* db = connection.get();

  const auto& columns = table.columns();
  std::vector<std::string> names{"record"};
  std::vector<std::string> definitions{R"("record" INTEGER)"};
  std::set<std::int64_t> text;
  if (!columns.empty()) {
    std::vector<std::string> given;
    for (const auto& column : columns) given.push_back(column.name);
    names = uniqueColumnNames(given);
    text = textColumns(table, rows);
    definitions = columnDefinitions(names, columns, text);
  }
  std::string quotedTable = quotedIdentifier(safeTableName(tableName));

  execute(db, "PRAGMA journal_mode=MEMORY");
  // The file is a scratch copy that the caller reads back at once: waiting for the disk at
  // commit buys nothing.
  execute(db, "PRAGMA synchronous=OFF");
  std::string create = "CREATE TABLE " + quotedTable + " (";
  std::string insert = "INSERT INTO " + quotedTable + " VALUES (";
  for (std::size_t i = 0; i < names.size(); ++i) {
    create += (i > 0 ? ", " : "") + definitions[i];
    insert += i > 0 ? ", ?" : "?";
  }
  execute(db, create + ")");
  execute(db, "BEGIN");

  sqlite3_stmt* prepared = nullptr;
  status = sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &prepared, nullptr);
  Statement statement(prepared, &sqlite3_finalize);  // finalized before the connection closes
  if (status != SQLITE_OK || prepared == nullptr) fail(db);
  sqlite3_stmt* stmt = statement.get();
  RowBinder binder(stmt, text, columns.size());
  for (std::int64_t row : rows) {
    sqlite3_reset(stmt);
    if (columns.empty()) {
      sqlite3_bind_int64(stmt, 1, row + 1);  // the record number, not the position in the list
    } else {
      binder.bindRow(table, row);
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) fail(db);
  }
  execute(db, "COMMIT");
}

}  // namespace vx::SQLiteExport
