#pragma once
// Builds small dBase-family tables and memo files byte by byte, for tests.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "VellumrixKit/Table/CellValue.h"

#include "TestSupport/TempFolder.h"

namespace vx::testing {

struct FieldSpec {
  std::string name;
  char type = 'C';
  int length = 10;
  int decimals = 0;
  std::uint8_t flags = 0;  // bit 0 system, bit 1 nullable, bit 2 binary
  std::uint32_t displacement = 0;
};

struct TableSpec {
  std::uint8_t version = 0x03;
  std::uint8_t year = 124, month = 1, day = 1;
  std::uint8_t languageDriver = 0;
  std::uint8_t tableFlags = 0;  // byte 28
  std::uint8_t encrypted = 0;   // byte 15
  std::vector<FieldSpec> fields;
  std::vector<std::string> records;           // whole records, flag byte included
  std::optional<std::uint32_t> recordCount;   // default: records.size()
  std::optional<std::uint16_t> recordLength;  // default: 1 + the field lengths
  std::optional<std::uint16_t> headerLength;  // default: the descriptors, terminator and VFP backlink
  bool endOfFileMarker = true;

  bool isDBase7() const { return version == 0x04 || version == 0x8C; }
  bool isVisualFoxPro() const { return version >= 0x30 && version <= 0x32; }
  int fieldsLength() const;

  // A record from one value per field, each cut or padded with blanks to the field's length.
  std::string record(const std::vector<std::string>& values, char flag = ' ') const;
  std::string bytes() const;
};

// A dBase III table of the given fields, records given as values; a record whose first value
// starts with "*" is marked deleted (the star is dropped).
std::string dbfBytes(const std::vector<FieldSpec>& fields, const std::vector<std::vector<std::string>>& records);

// Little-endian and big-endian byte strings.
std::string le16(std::uint16_t v);
std::string le32(std::uint32_t v);
std::string be32(std::uint32_t v);
std::string le64(std::uint64_t v);

// Memo files: each block list entry is placed at the next free block; the returned numbers
// say where. Block 0 is the file header.
struct MemoImage {
  std::string bytes;
  std::vector<std::uint32_t> blocks;
};
// FoxPro: entries are (type, content).
MemoImage fptFile(std::uint16_t blockSize, const std::vector<std::pair<std::uint32_t, std::string>>& entries);
// dBase III: contents written as they are (add 0x1A terminators yourself), block size 512.
MemoImage dbt3File(const std::vector<std::string>& contents);
// dBase IV: FF FF 08 00 blocks with their length, block length at offset 20.
MemoImage dbt4File(std::uint16_t blockSize, const std::vector<std::string>& contents);


}  // namespace vx::testing

namespace vx {
// Readable cells in test failures.
void PrintTo(const CellValue& cell, std::ostream* os);
}  // namespace vx
