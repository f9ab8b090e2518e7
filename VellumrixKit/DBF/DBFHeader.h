#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "VellumrixKit/DBF/DBFField.h"
#include "VellumrixKit/DBF/DBFFlavor.h"
#include "VellumrixKit/DBF/DBFNote.h"
#include "VellumrixKit/Table/DayDate.h"

namespace vx {

// The header of a dBase-family table with its fields laid out in the record.
struct DBFHeader {
  std::uint8_t version = 0;
  DBFFlavor flavor = DBFFlavor::dBase3;
  bool hasMemoFile = false;
  std::optional<DayDate> lastUpdated;
  std::int64_t recordCountInHeader = 0;
  std::int64_t headerLength = 0;
  std::int64_t recordLength = 0;
  std::uint8_t languageDriver = 0;
  std::vector<DBFField> fields;
  // At most fieldsLongerThanRecord; the reader settles it.
  std::vector<DBFNote> notes;

  // Parses the header from the start of a table file: the whole file, or at least its first
  // max(header length, 68) bytes (a shorter prefix, such as a 4096-byte head, reads the
  // descriptors it holds). Field names decode in codePage. Throws DBFError; never reads
  // outside data.
  static DBFHeader parse(std::string_view data, std::int64_t codePage);

  // "fpt", "smt" or "dbt": the memo extension looked for first.
  std::string_view memoExtension() const;
  bool isVisualFoxPro() const { return flavor == DBFFlavor::visualFoxPro; }
  bool isDBase7() const { return flavor == DBFFlavor::dBase7; }
  // The field's bytes hold a memo block reference: M, G, P, W, and B outside Visual FoxPro.
  bool isMemoField(const DBFField& field) const;
  bool hasMemoFields() const;

  friend bool operator==(const DBFHeader&, const DBFHeader&) = default;
};

}  // namespace vx
