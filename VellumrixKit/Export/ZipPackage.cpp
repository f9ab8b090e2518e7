/*
 * Builds a zip archive in memory with its entries stored uncompressed. The local headers and
 * contents grow in body_, while directory_ collects the matching central records, and finish()
 * joins the two and adds the end record. add() takes a complete entry; beginEntry() and endEntry()
 * let a caller write content directly into the body, with checksum and sizes filled in afterwards.
 * Passing the byte limit sets tooLarge_, which stays set and makes finish() throw.
 */
#include "VellumrixKit/Export/ZipPackage.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "VellumrixKit/Export/TableExport.h"

namespace vx {
namespace {

constexpr std::uint16_t versionNeeded = 20;
constexpr std::uint16_t utf8NameFlag = 0x0800;
constexpr std::uint16_t stored = 0;
constexpr std::uint16_t dosTimeMidnight = 0;
// Day 1 in the low five bits and month 1 above them, 1 + 32 = 0x21, with the year counted from
// 1980. A fixed date keeps the output the same for the same input.
constexpr std::uint16_t dosDate1980January1 = 0x0021;

// The run of fields that local headers and central records share, in the order the zip format
// sets. Stored entries have equal compressed and uncompressed sizes.
void appendEntryFields(ByteBuffer& out, std::uint32_t crc, std::uint32_t size, std::string_view name) {
  ZipPackage::appendUInt16(out, versionNeeded);
  ZipPackage::appendUInt16(out, utf8NameFlag);
  ZipPackage::appendUInt16(out, stored);
  ZipPackage::appendUInt16(out, dosTimeMidnight);
  ZipPackage::appendUInt16(out, dosDate1980January1);
  ZipPackage::appendUInt32(out, crc);
  ZipPackage::appendUInt32(out, size);  // compressed
  ZipPackage::appendUInt32(out, size);  // uncompressed
  ZipPackage::appendUInt16(out, static_cast<std::uint16_t>(name.size()));
  ZipPackage::appendUInt16(out, 0);  // extra field length
}

constexpr std::size_t localHeaderSize = 30;
// Four signature bytes and five 16-bit fields come before the checksum: 4 + 10 = 14.
constexpr std::size_t crcFieldOffset = 14;

std::uint32_t crcExtended(std::uint32_t crc, const char* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(data), static_cast<z_size_t>(size)));
}

std::uint32_t crcContinued(std::uint32_t crc, std::string_view bytes) { return crcExtended(crc, bytes.data(), bytes.size()); }

}  // namespace

ZipPackage::ZipPackage(std::int64_t byteLimit, std::size_t bodyCapacity) : body_(bodyCapacity), byteLimit_(byteLimit) {}

// Writes the low byte first, as zip requires, whatever the machine's own byte order.
void ZipPackage::appendUInt16(ByteBuffer& out, std::uint16_t value) {
  char* p = out.room(2);
  p[0] = static_cast<char>(value & 0xFF);
  p[1] = static_cast<char>(value >> 8);
  out.commit(2);
}

void ZipPackage::appendUInt32(ByteBuffer& out, std::uint32_t value) {
  appendUInt16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  appendUInt16(out, static_cast<std::uint16_t>(value >> 16));
}

const std::array<std::uint32_t, 256>& ZipPackage::crcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

std::uint32_t ZipPackage::crc32(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<z_size_t>(bytes.size())));
}

void ZipPackage::headerRecord(ByteBuffer& out, std::uint32_t crc, std::uint32_t size, std::string_view name,
                              std::uint32_t offset) {
  out.append("PK\x01\x02");
  appendUInt16(out, versionNeeded);  // version made by: 2.0, upper byte 0
  appendEntryFields(out, crc, size, name);
  appendUInt16(out, 0);  // file comment length
  appendUInt16(out, 0);  // disk number start
  appendUInt16(out, 0);  // internal attributes
  appendUInt32(out, 0);  // external attributes
  appendUInt32(out, offset);
  out.append(name);
}

void ZipPackage::add(std::string_view name, std::string_view content) {
  if (tooLarge_) return;
  // Checked before writing, so a refused entry never touches the body.
  if (byteLimit_ < static_cast<std::int64_t>(body_.size() + content.size() + directory_.size()) + headerMargin) {
    tooLarge_ = true;
    return;
  }
  beginEntry(name).append(content);
  endEntry();
}

// One entry can be open at a time, as open_ is overwritten here. The content runs from
// contentOffset to the end of the body, so whatever is appended before endEntry() belongs to this
// entry.
ByteBuffer& ZipPackage::beginEntry(std::string_view name) {
  open_ = OpenEntry{body_.size(), 0, 0, 0, std::string(name)};
  body_.append("PK\x03\x04");
  appendEntryFields(body_, 0, 0, name);  // checksum and sizes are patched by endEntry()
  body_.append(name);
  open_.contentOffset = body_.size();
  open_.checksummed = open_.contentOffset;
  return body_;
}

// Covers just the bytes added since the last call and carries the running checksum on.
void ZipPackage::checksumWritten() {
  std::string_view fresh = body_.view().substr(open_.checksummed);
  if (fresh.empty()) return;  // zlib answers a null buffer with the initial value, not the running one
  open_.crc = crcContinued(open_.crc, fresh);
  open_.checksummed = body_.size();
}

void ZipPackage::endEntry() {
  std::size_t contentSize = body_.size() - open_.contentOffset;
  // Content written through beginEntry() is already in the body, so the limit is checked
  // afterwards and a refused entry is cut off from its header on.
  if (tooLarge_ ||
      byteLimit_ < static_cast<std::int64_t>(open_.headerOffset + contentSize + directory_.size()) + headerMargin) {
    tooLarge_ = true;
    body_.truncate(open_.headerOffset);
    return;
  }
  checksumWritten();
  // Patch checksum and both sizes into the local header written by beginEntry().
  char* fields = body_.data() + open_.headerOffset + crcFieldOffset;
  for (std::uint32_t value :
       {open_.crc, static_cast<std::uint32_t>(contentSize), static_cast<std::uint32_t>(contentSize)}) {
    for (int i = 0; i < 4; ++i) *fields++ = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  static_assert(crcFieldOffset + 12 + 4 == localHeaderSize);

  headerRecord(directory_, open_.crc, static_cast<std::uint32_t>(contentSize), open_.name,
               static_cast<std::uint32_t>(open_.headerOffset));
  ++entryCount_;
}

ByteBuffer ZipPackage::finish() {
  if (tooLarge_) throw TableExport::Failure(TableExport::Failure::tooLarge);
  auto directorySize = static_cast<std::uint32_t>(directory_.size());
  // Read before the body is moved and the directory appended, because the body's end is where the
  // directory starts. The move also means finish() can be used once.
  auto directoryOffset = static_cast<std::uint32_t>(body_.size());
  ByteBuffer file = std::move(body_);
  // The end record without a comment has 22 bytes: the signature, four 16-bit fields, two 32-bit
  // fields and the comment length.
  file.reserve(file.size() + directory_.size() + 22);
  file.append(directory_.view());
  file.append("PK\x05\x06");
  appendUInt16(file, 0);  // this disk
  appendUInt16(file, 0);  // disk of the directory
  appendUInt16(file, static_cast<std::uint16_t>(entryCount_));
  appendUInt16(file, static_cast<std::uint16_t>(entryCount_));
  appendUInt32(file, directorySize);
  appendUInt32(file, directoryOffset);
  appendUInt16(file, 0);  // comment length
  return file;
}

}  // namespace vx
