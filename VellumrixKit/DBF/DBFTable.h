#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VellumrixKit/DBF/CodePageSource.h"
#include "VellumrixKit/DBF/DBFHeader.h"
#include "VellumrixKit/DBF/FileBytes.h"
#include "VellumrixKit/DBF/MemoFile.h"
#include "VellumrixKit/Query/RunSlices.h"
#include "VellumrixKit/Table/RecordTable.h"

namespace vx {

// An opened dBase, FoxPro or Clipper table. Keeps the table file's bytes (and its memo file's)
// and decodes a cell only when asked; never changes after it is built, so any number of
// threads may read it at once. Copies share the bytes.
class DBFTable final : public RecordTable {
 public:
  // Builds the table from its file's bytes and what the loader found beside it: settles the
  // record length, the record count, the code page, the field names in that page and the memo
  // file, noting what it worked around. Throws DBFError.
  DBFTable(FileBytes data, std::optional<FileBytes> memo, std::optional<MemoFile::Style> memoStyle,
           std::optional<DBFNote> memoNote, std::optional<std::string> cpgText, std::optional<std::int64_t> codePage);

  // The header as parsed in page 1252, with the fields (names) of the table's own page and
  // the repaired record length; its notes stay those of the first parse.
  const DBFHeader& header() const { return header_; }
  std::int64_t codePage() const { return codePage_; }
  CodePageSource codePageSource() const { return codePageSource_; }
  const std::optional<MemoFile>& memo() const { return memo_; }
  std::int64_t recordCount() const { return recordCount_; }
  // Everything worked around, in the order it arose.
  const std::vector<DBFNote>& notes() const { return notes_; }
  // For each column, its field's index in header().fields.
  const std::vector<std::int64_t>& fieldIndexes() const { return fieldIndexes_; }
  std::string_view data() const { return data_.view(); }
  const FileBytes& bytes() const { return data_; }
  // The Visual FoxPro null-flags field.
  const std::optional<DBFField>& nullFlags() const { return nullFlags_; }
  // Sorted, distinct memo blocks the records refer to; they bound dBase III memo texts.
  const std::vector<std::int64_t>& memoStarts() const { return memoStarts_; }

  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return recordCount_; }
  // Never fails: out-of-range indexes and absent values are null, unreadable values say why.
  CellValue cell(std::int64_t row, std::int64_t column) const override;
  void cellInto(std::int64_t row, std::int64_t column, CellValue& out) const override;
  // The table file or its memo file changed after it was read (see FileBytes::changed). Cells
  // read from a mapping are then unreadable, with the reason "changed": its bytes may be zeros
  // or another file's; bytes held in memory are still the file as it was read.
  bool changedOnDisk() const override;
  // Also asks the file system whether either file's size or date differs from when it was read.
  bool checkOnDisk() const override;

  // The bytes of record r, flag byte first; none out of range or past the end of the file.
  std::optional<std::string_view> recordBytes(std::int64_t record) const;
  bool isDeleted(std::int64_t record) const;
  RowList recordIndexes(bool includeDeleted) const;
  std::int64_t deletedCount() const;

  // Both base row lists of a table and its deleted count, from one look at every record's flag
  // cut into slices that `run` may run at once. `live` is left empty when nothing is deleted:
  // it would equal `all`.
  struct RecordLists {
    RowList all;
    RowList live;
    std::int64_t deleted = 0;
  };
  RecordLists recordLists(const RunSlices& run = {}) const;

  static std::vector<std::int64_t> findMemoStarts(std::string_view data, const DBFHeader& header,
                                                  std::int64_t recordCount, const MemoFile& memo);
  // The cell of an N or F field from its trimmed, non-empty text.
  static CellValue numberCell(std::string_view text, std::int64_t decimals);
  // A currency amount in ten-thousandths: 123456 is "12.3456".
  static std::string currencyText(std::int64_t amount);
  static std::string doubleText(std::int64_t decimals, double value);

 private:
  // What decoding needs of a column's field, gathered once.
  struct ColumnField {
    char type;
    bool isMemo;
    std::int64_t offset;
    std::int64_t length;
    std::int64_t decimals;
    std::optional<std::int64_t> lengthBit;
    std::optional<std::int64_t> nullBit;
    // Settled once: whether the field lies inside a record, and whether its length suits its type.
    bool fitsRecord = true;
    bool lengthSuitsType = true;
  };

  void settleRecordLength(std::int64_t fileSize);
  void settleRecordCount(std::int64_t fileSize);
  void settleCodePage(const std::optional<std::string>& cpgText, std::optional<std::int64_t> chosen);
  void settleMemo(std::optional<FileBytes> memo, std::optional<MemoFile::Style> style, std::optional<DBFNote> note);
  void settleColumns();
  std::string textSample() const;

  // The byte length a fixed-size type needs, or 0 where any length will do.
  static std::size_t requiredLength(char type, bool visualFoxPro);
  bool bitIsSet(std::string_view record, std::int64_t bit) const;
  void decode(const ColumnField& field, std::string_view record, std::string_view bytes, CellValue& out) const;
  void decodeMemo(const ColumnField& field, std::string_view bytes, CellValue& out) const;
  void assignDecodedText(std::string_view bytes, CellValue& out) const;
  bool mappedBytesChanged() const;

  DBFHeader header_;
  std::int64_t codePage_ = 1252;
  CodePageSource codePageSource_;
  std::optional<MemoFile> memo_;
  std::int64_t recordCount_ = 0;
  std::vector<DBFNote> notes_;
  std::vector<std::int64_t> fieldIndexes_;
  std::vector<ColumnInfo> columns_;
  FileBytes data_;
  std::optional<DBFField> nullFlags_;
  std::vector<std::int64_t> memoStarts_;
  std::vector<ColumnField> columnFields_;
};

}  // namespace vx
