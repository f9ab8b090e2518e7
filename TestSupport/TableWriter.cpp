/*
 * Builds dBASE and FoxPro table and memo files as bytes in memory. A table is a header, one
 * descriptor for each field, a terminator and then the records, which TableSpec::record makes and
 * bytes() joins. The optional counts and lengths replace the computed ones, so a header can
 * contradict its contents. The memo builders also return the block number at which each entry
 * starts, in the order given.
 */
#include "TestSupport/TableWriter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vx::testing {

// Low byte first: 0x0107 becomes 07 01.
std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) {
  return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16));
}
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string le64(std::uint64_t v) {
  return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32));
}

int TableSpec::fieldsLength() const {
  // Starts at one for the deletion flag: fields of 10 and 5 bytes make a record of 16.
  int total = 1;
  for (const auto& f : fields) total += f.length;
  return total;
}

std::string TableSpec::record(const std::vector<std::string>& values, char flag) const {
  std::string r(1, flag);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string v = i < values.size() ? values[i] : std::string();
    // Pads with blanks on the right or cuts: at width 5, ab gains three blanks and abcdefg becomes
    // abcde.
    v.resize(static_cast<std::size_t>(fields[i].length), ' ');
    r += v;
  }
  return r;
}

std::string TableSpec::bytes() const {
  bool d7 = isDBase7();
  std::string h(d7 ? 68 : 32, '\0');
  h[0] = static_cast<char>(version);
  h[1] = static_cast<char>(year);
  h[2] = static_cast<char>(month);
  h[3] = static_cast<char>(day);
  h.replace(4, 4, le32(recordCount.value_or(static_cast<std::uint32_t>(records.size()))));
  h[15] = static_cast<char>(encrypted);
  h[28] = static_cast<char>(tableFlags);
  h[29] = static_cast<char>(languageDriver);
  for (const auto& f : fields) {
    std::string d(d7 ? 48 : 32, '\0');
    // A name that fills its whole space has no zero byte after it.
    d.replace(0, std::min(f.name.size(), std::size_t{d7 ? 32u : 11u}), f.name.substr(0, d7 ? 32 : 11));
    if (d7) {
      d[32] = f.type;
      d[33] = static_cast<char>(f.length);
      d[34] = static_cast<char>(f.decimals);
    } else {
      d[11] = f.type;
      d.replace(12, 4, le32(f.displacement));
      d[16] = static_cast<char>(f.length);
      d[17] = static_cast<char>(f.decimals);
      d[18] = static_cast<char>(f.flags);
    }
    h += d;
  }
  h += '\x0D';
  if (isVisualFoxPro()) h += std::string(263, '\0');
  // Taken after the terminator and the Visual FoxPro bytes, so both count: one field in a plain
  // table gives 32 + 32 + 1 = 65.
  std::uint16_t length = headerLength.value_or(static_cast<std::uint16_t>(h.size()));
  h.replace(8, 2, le16(length));
  h.replace(10, 2, le16(recordLength.value_or(static_cast<std::uint16_t>(fieldsLength()))));
  // Cuts or pads the header to the stated length, so the records start where it says they do.
  h.resize(length, '\0');
  for (const auto& r : records) h += r;
  if (endOfFileMarker) h += '\x1A';
  return h;
}

std::string dbfBytes(const std::vector<FieldSpec>& fields, const std::vector<std::vector<std::string>>& records) {
  TableSpec spec;
  spec.fields = fields;
  for (auto values : records) {
    char flag = ' ';
    // A star at the start of the first value marks the record as deleted and is not stored: *ann
    // is written as ann.
    if (!values.empty() && values[0].starts_with('*')) {
      flag = '*';
      values[0].erase(0, 1);
    }
    spec.records.push_back(spec.record(values, flag));
  }
  return spec.bytes();
}

MemoImage fptFile(std::uint16_t blockSize, const std::vector<std::pair<std::uint32_t, std::string>>& entries) {
  MemoImage m;
  m.bytes.assign(std::max<std::size_t>(512, blockSize), '\0');
  m.bytes[6] = static_cast<char>(blockSize >> 8);
  m.bytes[7] = static_cast<char>(blockSize & 0xFF);
  for (const auto& [type, content] : entries) {
    // Rounds up to the next whole block. With blocks of 64 the first entry is at 512 / 64 = 8;
    // with 10 bytes of content it ends at 530, so the next is at 9. The block size must not be
    // zero.
    auto block = static_cast<std::uint32_t>((m.bytes.size() + blockSize - 1) / blockSize);
    m.bytes.resize(static_cast<std::size_t>(block) * blockSize, '\0');
    m.blocks.push_back(block);
    m.bytes += be32(type) + be32(static_cast<std::uint32_t>(content.size())) + content;
  }
  m.bytes.resize((m.bytes.size() + blockSize - 1) / blockSize * blockSize, '\0');
  return m;
}

// No length is stored, so any end mark a reader needs has to be part of the content.
MemoImage dbt3File(const std::vector<std::string>& contents) {
  MemoImage m;
  m.bytes.assign(512, '\0');
  for (const auto& content : contents) {
    m.bytes.resize((m.bytes.size() + 511) / 512 * 512, '\0');
    m.blocks.push_back(static_cast<std::uint32_t>(m.bytes.size() / 512));
    m.bytes += content;
  }
  return m;
}

MemoImage dbt4File(std::uint16_t blockSize, const std::vector<std::string>& contents) {
  MemoImage m;
  m.bytes.assign(512, '\0');
  m.bytes.replace(20, 2, le16(blockSize));
  for (const auto& content : contents) {
    m.bytes.resize((m.bytes.size() + blockSize - 1) / blockSize * blockSize, '\0');
    m.blocks.push_back(static_cast<std::uint32_t>(m.bytes.size() / blockSize));
    // The length counts these eight bytes too, unlike in fptFile: 5 bytes of content give 13. The
    // explicit 4 keeps the zero byte in the literal.
    m.bytes += std::string("\xFF\xFF\x08\x00", 4) + le32(static_cast<std::uint32_t>(content.size() + 8)) + content;
  }
  m.bytes.resize((m.bytes.size() + blockSize - 1) / blockSize * blockSize, '\0');
  return m;
}

}  // namespace vx::testing

namespace vx {

// Has to be in the namespace of CellValue, where gtest looks for it.
void PrintTo(const CellValue& cell, std::ostream* os) {
  // Indexed by the kind's number, so the order must match the enum.
  static const char* const kinds[] = {"text", "number", "integer",    "date", "dateTime",
                                      "bool", "binary", "unreadable", "null"};
  *os << kinds[static_cast<int>(cell.kind())] << "(" << cell.text();
  if (cell.kind() == CellValue::Kind::unreadable) *os << cell.string();
  *os << ")";
}

}  // namespace vx
