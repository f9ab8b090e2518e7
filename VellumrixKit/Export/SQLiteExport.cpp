#include "VellumrixKit/Export/SQLiteExport.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_set>

#include "VellumrixKit/Export/TableExport.h"

namespace vx::SQLiteExport {
namespace {

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// The system's reason behind the library's error: the library reports a full disk without one.
int systemError(sqlite3* db) {
  switch (sqlite3_errcode(db)) {
    case SQLITE_FULL: return ENOSPC;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return sqlite3_system_errno(db);
    default: return 0;
  }
}

[[noreturn]] void fail(sqlite3* db) { throw Failure::sqlite(sqlite3_errmsg(db), systemError(db)); }

void execute(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db);
}

// An optional sign and ASCII digits, within 64 bits.
std::optional<std::int64_t> wholeDecimal(std::string_view t) {
  bool negative = !t.empty() && t.front() == '-';
  std::size_t i = !t.empty() && (t.front() == '+' || negative) ? 1 : 0;
  if (i == t.size()) return std::nullopt;
  // Accumulated as a magnitude, which reaches 2^63 for the smallest value.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  for (; i < t.size(); ++i) {
    auto digit = static_cast<std::uint64_t>(static_cast<unsigned char>(t[i]) - '0');
    if (digit > 9 || magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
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
  // Fewer characters than the digits needed: the test of every number cell stays cheap.
  if (t.size() <= 15 || (kind == ColumnKind::integer && t.size() < 19)) return false;
  if (!TableExport::isPlainDecimal(t)) return false;
  // A whole number of 16 to 19 digits is no exception in a number column: as REAL it would
  // lose digits.
  if (kind == ColumnKind::number) return TableExport::significantDigits(t) > 15;
  return !wholeDecimal(t) && t.find('.') == std::string_view::npos;
}

// textColumns() over rows[from...], adding to the columns already known.
std::set<std::int64_t> textColumnsFrom(const RecordTable& table, const RowList& rows, std::size_t from,
                                       std::set<std::int64_t> known) {
  const auto& columns = table.columns();
  CellValue cell;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (!isNumeric(columns[c].kind) || known.contains(static_cast<std::int64_t>(c))) continue;
    for (std::size_t i = from; i < rows.size(); ++i) {
      table.cellInto(rows[i], static_cast<std::int64_t>(c), cell);
      if (cell.kind() == CellValue::Kind::number && losesDigitsAsNumber(columns[c].kind, cell.string())) {
        known.insert(static_cast<std::int64_t>(c));
        break;
      }
    }
  }
  return known;
}

// Rows per insert statement. One statement per row spends most of its time starting and
// ending the statement; a few rows at once halve the cost of a large export.
std::size_t rowsPerBatch(std::size_t parametersPerRow) {
  return std::clamp<std::size_t>(256 / parametersPerRow, 1, 16);
}

// "INSERT INTO q VALUES (?, ?), (?, ?)" for `rows` rows.
std::string insertStatement(const std::string& quotedTable, std::size_t parametersPerRow, std::size_t rows) {
  std::string tuple = "(";
  for (std::size_t i = 0; i < parametersPerRow; ++i) tuple += i > 0 ? ", ?" : "?";
  tuple += ")";
  std::string sql = "INSERT INTO " + quotedTable + " VALUES ";
  for (std::size_t r = 0; r < rows; ++r) sql += (r > 0 ? ", " : "") + tuple;
  return sql;
}

// Binds rows to the insert statements. Each row slot and column keeps its own cell and text
// buffer, untouched until the statement has been stepped, so texts are bound without the
// library copying them. While the text columns are not all known yet, it watches for a number
// that would lose digits in a column declared as a number.
class RowBinder {
 public:
  RowBinder(const RecordTable& table, const std::set<std::int64_t>& textColumns, std::size_t slots, bool watch)
      : table_(table), columnCount_(table.columns().size()), isText_(columnCount_, false), watch_(watch) {
    for (std::int64_t c : textColumns) isText_[static_cast<std::size_t>(c)] = true;
    cells_.resize(columnCount_ * slots);
    texts_.resize(columnCount_ * slots);
  }

  // A column that turned out to be a text column: the rows bound since are not to be stepped.
  bool foundTextColumn() const { return found_; }

  // Binds the row to the parameters of the statement's row slot `slot` (from 0).
  void bindRow(sqlite3_stmt* stmt, std::size_t slot, std::int64_t row) {
    if (columnCount_ == 0) {
      sqlite3_bind_int64(stmt, static_cast<int>(slot) + 1, row + 1);  // the record number, not the list position
      return;
    }
    for (std::size_t c = 0; c < columnCount_; ++c) {
      std::size_t at = slot * columnCount_ + c;
      table_.cellInto(row, static_cast<std::int64_t>(c), cells_[at]);
      bind(stmt, static_cast<int>(at) + 1, c, at);
    }
  }

 private:
  void bind(sqlite3_stmt* stmt, int parameter, std::size_t column, std::size_t at) {
    using K = CellValue::Kind;
    const CellValue& cell = cells_[at];
    switch (cell.kind()) {
      case K::text: return bindText(stmt, parameter, cell.string());
      case K::number: return bindNumber(stmt, parameter, column, cell);
      case K::integer:
        if (isText_[column]) return bindCoreText(stmt, parameter, at);
        sqlite3_bind_int64(stmt, parameter, cell.integerValue());
        return;
      case K::date:
      case K::dateTime: return bindCoreText(stmt, parameter, at);
      case K::boolean: sqlite3_bind_int(stmt, parameter, cell.boolValue() ? 1 : 0); return;
      case K::binary:
      case K::unreadable:
      case K::null: sqlite3_bind_null(stmt, parameter); return;
    }
  }

  static void bindText(sqlite3_stmt* stmt, int parameter, std::string_view s) {
    sqlite3_bind_text64(stmt, parameter, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
  }

  void bindCoreText(sqlite3_stmt* stmt, int parameter, std::size_t at) {
    std::string& text = texts_[at];
    text.clear();
    cells_[at].appendText(text);
    bindText(stmt, parameter, text);
  }

  void bindNumber(sqlite3_stmt* stmt, int parameter, std::size_t column, const CellValue& cell) {
    std::string_view t = cell.string();
    if (isText_[column]) return bindText(stmt, parameter, t);
    ColumnKind kind = table_.columns()[column].kind;
    if (watch_ && isNumeric(kind) && losesDigitsAsNumber(kind, t)) found_ = true;
    if (auto whole = wholeDecimal(t)) {
      sqlite3_bind_int64(stmt, parameter, *whole);
    } else if (std::isfinite(cell.numberValue())) {
      sqlite3_bind_double(stmt, parameter, cell.numberValue());
    } else {
      sqlite3_bind_null(stmt, parameter);
    }
  }

  const RecordTable& table_;
  std::size_t columnCount_;
  std::vector<bool> isText_;
  bool watch_;
  bool found_ = false;
  std::vector<CellValue> cells_;
  std::vector<std::string> texts_;
};

// Hands the pages the library has written to the disk while rows are still being converted.
// Left to the end, the caller's sync of a large file waits for all of it at once, and its dirty
// pages pile up towards the system's limit, past which every write is throttled. Only the window
// before last is waited for, so the disk runs behind the conversion rather than stopping it,
// and what stays unwritten is bounded whatever the file's size.
class EarlyWriteback {
 public:
  explicit EarlyWriteback(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  EarlyWriteback(const EarlyWriteback&) = delete;
  EarlyWriteback& operator=(const EarlyWriteback&) = delete;
  ~EarlyWriteback() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Cheap enough to call every few hundred rows: a stat until a window has filled.
  void progress() {
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0 || status.st_size - started_ < window) return;
    // Failures change nothing but the timing: the caller's sync still makes the file durable.
    if (started_ > waited_) {
      ::sync_file_range(fd_, waited_, started_ - waited_,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      waited_ = started_;
    }
    ::sync_file_range(fd_, started_, status.st_size - started_, SYNC_FILE_RANGE_WRITE);
    started_ = status.st_size;
  }

 private:
  static constexpr off_t window = off_t{8} << 20;
  int fd_;
  off_t started_ = 0;
  off_t waited_ = 0;
};

Statement prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* prepared = nullptr;
  int status = sqlite3_prepare_v2(db, sql.c_str(), -1, &prepared, nullptr);
  Statement statement(prepared, &sqlite3_finalize);  // finalized before the connection closes
  if (status != SQLITE_OK || prepared == nullptr) fail(db);
  return statement;
}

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
  return textColumnsFrom(table, rows, 0, {});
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

namespace {

// Writes the database once with the text columns given. When `watch` is set and a number turns
// out to need a text column, stops before stepping that row and gives the position in `rows`
// from which the text columns are still unknown.
// A regular file is emptied rather than removed, so that a caller holding it open (a temporary
// file to sync and rename, say) still holds the file the database is written to.
void startEmpty(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular) {
    std::filesystem::resize_file(path, 0, error);
    if (!error) return;
  }
  std::filesystem::remove(path, error);
}

std::optional<std::size_t> writeOnce(const RecordTable& table, const RowList& rows, const std::string& quotedTable,
                                     const std::filesystem::path& path, const std::set<std::int64_t>& text,
                                     bool watch) {
  startEmpty(path);

  // The connection never leaves this call, so the library need not lock it around each call.
  constexpr int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  sqlite3* opened = nullptr;
  int status = sqlite3_open_v2(path.c_str(), &opened, flags, nullptr);
  Connection connection(opened, &sqlite3_close);  // closed also when opening failed half-way
  if (status != SQLITE_OK || opened == nullptr) throw Failure::sqlite("open");
  sqlite3* db = connection.get();

  const auto& columns = table.columns();
  std::vector<std::string> definitions{R"("record" INTEGER)"};
  if (!columns.empty()) {
    std::vector<std::string> given;
    for (const auto& column : columns) given.push_back(column.name);
    definitions = columnDefinitions(uniqueColumnNames(given), columns, text);
  }

  // The file is new and is deleted when the export fails, so a rollback journal would only
  // cost writes; and it is a scratch copy that the caller reads back at once, so waiting for
  // the disk at commit buys nothing. Large pages mean fewer pages to fill and write.
  execute(db, "PRAGMA page_size=65536");
  execute(db, "PRAGMA journal_mode=OFF");
  execute(db, "PRAGMA synchronous=OFF");
  std::string create = "CREATE TABLE " + quotedTable + " (";
  for (std::size_t i = 0; i < definitions.size(); ++i) create += (i > 0 ? ", " : "") + definitions[i];
  execute(db, create + ")");
  execute(db, "BEGIN");

  // Full batches go through one statement, the rows left over through the one-row statement;
  // each is prepared once and reset for every use.
  std::size_t width = definitions.size();
  std::size_t batch = rowsPerBatch(width);
  Statement many(nullptr, &sqlite3_finalize);
  if (batch > 1 && rows.size() >= batch) many = prepare(db, insertStatement(quotedTable, width, batch));
  Statement one = prepare(db, insertStatement(quotedTable, width, 1));
  RowBinder binder(table, text, batch, watch);
  EarlyWriteback writeback(path);
  std::size_t next = 0;
  std::size_t sinceProgress = 0;
  // Gives false, without stepping, when a row revealed another text column.
  auto insert = [&](sqlite3_stmt* stmt, std::size_t count) {
    sqlite3_reset(stmt);
    for (std::size_t slot = 0; slot < count; ++slot) {
      binder.bindRow(stmt, slot, rows[next]);
      if (binder.foundTextColumn()) return false;
      ++next;
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) fail(db);
    if ((sinceProgress += count) >= 512) {
      sinceProgress = 0;
      writeback.progress();
    }
    return true;
  };
  if (many) {
    while (rows.size() - next >= batch) {
      if (!insert(many.get(), batch)) return next;
    }
  }
  while (next < rows.size()) {
    if (!insert(one.get(), 1)) return next;
  }
  execute(db, "COMMIT");
  return std::nullopt;
}

}  // namespace

void write(const RecordTable& table, const RowList& rows, std::string_view tableName,
           const std::filesystem::path& file) {
  // Debian's library reads names that begin with "file:" as URIs; an absolute path never does.
  std::error_code ignored;
  std::filesystem::path path = std::filesystem::absolute(file, ignored);
  if (path.empty()) path = file;
  std::string quotedTable = quotedIdentifier(safeTableName(tableName));

  // Finding the text columns first would decode every number twice. Numbers that lose digits
  // are rare: write at once, and only when one turns up, finish the search from that row and
  // write again with every text column known.
  auto unknownFrom = writeOnce(table, rows, quotedTable, path, {}, !table.columns().empty());
  if (!unknownFrom) return;
  writeOnce(table, rows, quotedTable, path, textColumnsFrom(table, rows, *unknownFrom, {}), false);
}

}  // namespace vx::SQLiteExport
