/*
 * Works out a memo file's block size from its header, then turns block references into
 * bounds-checked views of text or into byte counts. Opening comes first and fixes the style and
 * block size that the later reads depend on. For .dbt and .fpt files a block number becomes a byte
 * span, which goes to the reader for its layout; .smt blocks take their length and type from the
 * caller instead. Sizes and offsets that don't fit the file give no content rather than a
 * shortened one; only the text limit cuts.
 */
#include "VellumrixKit/DBF/MemoFile.h"

#include <algorithm>

#include "VellumrixKit/DBF/ByteOrder.h"

namespace vx {
namespace {

// The length is explicit because the marker ends in a zero byte, which would otherwise end the
// literal after three.
constexpr std::string_view dBase4Marker("\xFF\xFF\x08\x00", 4);

std::string_view withoutTrailingEndBytes(std::string_view text) {
  while (!text.empty() && (text.back() == '\x1A' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

// Zero falls back to 32. Above 65,536 only the low 16 bits count, unless they are zero: 0x00010200
// gives 512, while 0x00020000 stays 131,072.
std::int64_t smtBlockSize(std::uint32_t v) {
  if (v == 0) return 32;
  if (v <= 65'536) return v;
  return (v & 0xFFFF) != 0 ? (v & 0xFFFF) : v;
}

}  // namespace

MemoFile::Style MemoFile::styleOfExtension(std::string_view extension) {
  if (extension == "dbt") return Style::dbt;
  if (extension == "smt") return Style::smt;
  return Style::fpt;
}

std::optional<MemoFile> MemoFile::open(FileBytes data, Style style) {
  std::string_view d = data.view();
  switch (style) {
    case Style::dbt: {
      if (d.size() < 512) return std::nullopt;
      std::uint16_t stated = bytes::le16(d, 20);
      // A stated 1024 is kept; 100 is no multiple of 64, so 512 is used, yet the dBase IV flag is
      // still set because the field isn't zero.
      bool usable = stated >= 64 && stated % 64 == 0;
      return MemoFile(std::move(data), style, usable ? stated : 512, stated != 0);
    }
    case Style::fpt: {
      if (d.size() < 8) return std::nullopt;
      std::uint16_t stated = bytes::be16(d, 6);
      return MemoFile(std::move(data), style, stated == 0 ? 512 : stated, false);
    }
    case Style::smt:
      if (d.size() < 8) return std::nullopt;
      return MemoFile(std::move(data), style, smtBlockSize(bytes::le32(d, 4)), false);
  }
  return std::nullopt;
}

std::optional<MemoFile::Content> MemoFile::readBlock(std::int64_t block, bool isTextField,
                                                     std::optional<std::int64_t> nextStart) const {
  std::string_view d = data();
  auto size = static_cast<std::int64_t>(d.size());
  if (block < 1 || style_ == Style::smt) return std::nullopt;
  auto start = bytes::checkedMultiply(block, blockSize_);
  // The signed size matters: a file under 8 bytes makes the bound negative, so every start is
  // refused.
  if (!start || *start > size - 8) return std::nullopt;

  std::int64_t spanLength = size - *start;
  // With 512-byte blocks, block 3 followed by 5 spans at most 1024 bytes. A next start at or
  // before this block is ignored.
  if (nextStart && *nextStart > block) {
    auto bounded = bytes::checkedMultiply(*nextStart - block, blockSize_);
    if (bounded && *bounded < spanLength) spanLength = *bounded;
  }
  std::string_view span = d.substr(static_cast<std::size_t>(*start), static_cast<std::size_t>(spanLength));
  bool reachesEnd = *start + spanLength == size;

  if (style_ == Style::fpt) return readFPT(span, isTextField);
  // Decided block by block from the marker, not from the header's flag.
  if (span.starts_with(dBase4Marker)) return readDBase4(span, isTextField);
  return readDBase3(span, reachesEnd, isTextField);
}

std::optional<MemoFile::Content> MemoFile::readFPT(std::string_view span, bool isTextField) const {
  std::uint32_t type = bytes::be32(span, 0);
  std::int64_t length = bytes::be32(span, 4);
  if (type > 2) return std::nullopt;
  // The span is at most what follows the block start, so one check covers both bounds.
  if (length > static_cast<std::int64_t>(span.size()) - 8) return std::nullopt;
  if (type == 1 || (type == 0 && isTextField)) {
    return Content::ofText(span.substr(8, static_cast<std::size_t>(std::min(length, textLimit))));
  }
  return Content::ofBinary(length);
}

std::optional<MemoFile::Content> MemoFile::readDBase4(std::string_view span, bool isTextField) const {
  std::int64_t stored = bytes::le32(span, 4);
  // The stored length includes the 8 header bytes: 20 means 12 bytes of content, and 8 means
  // empty.
  if (stored < 8) return std::nullopt;
  std::int64_t length = stored - 8;
  if (length > static_cast<std::int64_t>(span.size()) - 8) return std::nullopt;
  if (!isTextField) return Content::ofBinary(length);
  std::string_view text = span.substr(8, static_cast<std::size_t>(std::min(length, textLimit)));
  return Content::ofText(withoutTrailingEndBytes(text));
}

std::optional<MemoFile::Content> MemoFile::readDBase3(std::string_view span, bool reachesEnd, bool isTextField) const {
  std::string_view searched = span.substr(0, static_cast<std::size_t>(textLimit));
  std::size_t end = searched.find('\x1A');
  std::string_view content;
  if (end != std::string_view::npos) {
    content = searched.substr(0, end);
  } else if (searched.size() == span.size() && reachesEnd) {
    content = searched;
  } else if (searched.size() < span.size() && isTextField) {
    // Longer than the text limit without a terminator: cut like every other long text.
    content = searched;
  } else {
    return std::nullopt;
  }
  if (!isTextField) return Content::ofBinary(static_cast<std::int64_t>(content.size()));
  return Content::ofText(withoutTrailingEndBytes(content));
}

std::optional<MemoFile::Content> MemoFile::readSIXBlock(std::int64_t block, std::int64_t length,
                                                        std::int64_t type) const {
  if (style_ != Style::smt || block < 1 || length < 0) return std::nullopt;
  auto start = bytes::checkedMultiply(block, blockSize_);
  auto size = static_cast<std::int64_t>(data().size());
  // Subtracting from the size avoids overflow in start plus length; an empty block exactly at the
  // end passes.
  if (!start || *start > size || size - *start < length) return std::nullopt;
  if (type != 1) return Content::ofBinary(length);
  return Content::ofText(
      data().substr(static_cast<std::size_t>(*start), static_cast<std::size_t>(std::min(length, textLimit))));
}

}  // namespace vx
