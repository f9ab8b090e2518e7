#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "VellumrixKit/Export/ByteBuffer.h"

namespace vx {

// A zip file of stored (uncompressed) entries, built in memory: local headers, a central
// directory and its end record, with CRC-32 checksums; no zip64, data descriptors, comments or
// extra fields. Refuses, as a whole, a package that would come near 4 GiB.
class ZipPackage {
 public:
  // 1 MiB and 1 byte short of 4 GiB.
  static constexpr std::int64_t defaultByteLimit = 0xFFEFFFFF;
  // Room kept for the headers of the entry being added, which the size test does not count.
  static constexpr std::int64_t headerMargin = 4096;

  explicit ZipPackage(std::int64_t byteLimit = defaultByteLimit, std::size_t bodyCapacity = 0);

  // Appends one stored entry, or nothing once the package is, or would become, too large.
  // Text content is UTF-8 bytes already, so the bytes form and the text form are this one call.
  void add(std::string_view name, std::string_view content);

  // The same as add(), with the content written by the caller straight into the body after
  // beginEntry() and closed by endEntry(), so that a large part is never held twice.
  ByteBuffer& beginEntry(std::string_view name);
  // Folds the content written so far into the entry's checksum while it is still in cache;
  // optional, endEntry() folds whatever is left.
  void checksumWritten();
  void endEntry();

  // The complete zip file; throws TableExport::Failure (tooLarge) when an entry was refused.
  // Hands over the body's buffer: the package is spent afterwards.
  ByteBuffer finish();

  const ByteBuffer& body() const { return body_; }
  const ByteBuffer& directory() const { return directory_; }
  std::int64_t entryCount() const { return entryCount_; }
  bool tooLarge() const { return tooLarge_; }
  std::int64_t byteLimit() const { return byteLimit_; }

  static std::uint32_t crc32(std::string_view bytes);
  // The classic byte-at-a-time table; crc32() gives the same values through zlib, much faster.
  static const std::array<std::uint32_t, 256>& crcTable();
  // Appends the central directory record of an entry, followed by its name.
  static void headerRecord(ByteBuffer& out, std::uint32_t crc, std::uint32_t size, std::string_view name,
                           std::uint32_t offset);
  static void appendUInt16(ByteBuffer& out, std::uint16_t value);
  static void appendUInt32(ByteBuffer& out, std::uint32_t value);

 private:
  struct OpenEntry {
    std::size_t headerOffset = 0;
    std::size_t contentOffset = 0;
    std::size_t checksummed = 0;
    std::uint32_t crc = 0;
    std::string name;
  };

  ByteBuffer body_;
  ByteBuffer directory_;
  std::int64_t entryCount_ = 0;
  bool tooLarge_ = false;
  std::int64_t byteLimit_;
  OpenEntry open_;
};

}  // namespace vx
