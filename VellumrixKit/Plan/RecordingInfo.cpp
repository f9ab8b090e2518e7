/*
 * Walks the objects inside an ASF header and gathers what they say about a recording. fromASF()
 * finds the bounds of each object, compares its 16-byte GUID with the constants below and hands
 * the whole object, header included, to one reader, so the readers' offsets count from the
 * object's start. The readers fill one shared RecordingInfo, and the extended descriptors win over
 * the plain content description whichever comes first. A damaged length ends a reader or the walk
 * early, and what was gathered before it stays.
 */
#include "VellumrixKit/Plan/RecordingInfo.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "TextKit/Text.h"
#include "VellumrixKit/DBF/ByteOrder.h"
#include "VellumrixKit/Plan/Signatures.h"
#include "VellumrixKit/Plan/UTF16Text.h"

namespace vx {
namespace {

using namespace std::string_view_literals;

// The sv suffix keeps embedded zero bytes: made from a plain literal, this view would end before
// the first one, after 10 bytes, and could not equal a 16-byte GUID.
constexpr std::string_view filePropertiesObject = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65"sv;
constexpr std::string_view contentDescriptionObject =
    "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv;
constexpr std::string_view extendedContentDescriptionObject =
    "\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50"sv;
constexpr std::string_view contentEncryptionObject =
    "\xFB\xB3\x11\x22\x23\xBD\xD2\x11\xB4\xB7\x00\xA0\xC9\x55\xFC\x6E"sv;
constexpr std::string_view extendedContentEncryptionObject =
    "\x14\xE6\x8A\x29\x22\x26\x17\x4C\xB9\x35\xDA\xE0\x7E\xE9\x28\x9C"sv;

constexpr std::size_t objectHeaderSize = 24;  // GUID and 64-bit size

// UTF-16 little-endian, trimmed of NULs, white space and line ends; none when nothing is left.
std::optional<std::string> recordingText(std::string_view bytes) {
  std::string decoded = utf16::decodeRepairing(bytes, utf16::ByteOrder::littleEndian);
  std::string_view t = decoded;
  // One round can uncover more to trim: in "News", NUL, space, NUL the space is reached only once
  // the last NUL is gone. The loop ends when a round removes nothing.
  for (std::size_t before = t.size() + 1; t.size() != before;) {
    before = t.size();
    t = text::trimWhitespaceAndNewlines(t);
    while (!t.empty() && t.front() == '\0') t.remove_prefix(1);
    while (!t.empty() && t.back() == '\0') t.remove_suffix(1);
  }
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

struct DescriptorValue {
  bool isText = false;
  std::optional<std::string> text;
  std::optional<std::uint64_t> number;
};

// The type decides the width read: 4 bytes for 2 and 3, 8 for 4, 2 for 5. A value shorter than its
// width, or of another type, leaves both text and number empty; extra bytes are ignored.
DescriptorValue descriptorValue(std::uint16_t type, std::string_view bytes) {
  DescriptorValue value;
  switch (type) {
    case 0:
      value.isText = true;
      value.text = recordingText(bytes);
      break;
    case 2:
    case 3:
      if (bytes.size() >= 4) value.number = bytes::le32(bytes, 0);
      break;
    case 4:
      if (bytes.size() >= 8) value.number = bytes::le64(bytes, 0);
      break;
    case 5:
      if (bytes.size() >= 2) value.number = bytes::le16(bytes, 0);
      break;
    default: break;
  }
  return value;
}

void applyDescriptor(std::string_view name, const DescriptorValue& value, RecordingInfo& info) {
  if (name == "Title") {
    if (value.text) info.title = value.text;
  } else if (name == "WM/SubTitle") {
    // Assigned even when empty, unlike the title: a later blank value clears an earlier one.
    info.episode = value.text;
  } else if (name == "WM/SubTitleDescription") {
    if (value.text) info.summary = value.text;
  } else if (name == "WM/MediaStationCallSign" || name == "WM/MediaStationName") {
    // Both names fill the same field, so the later one in the file that has text wins.
    if (value.text) info.channel = value.text;
  } else if (name == "WM/MediaOriginalBroadcastDateTime") {
    info.broadcast = value.text;
  } else if (name == "WM/WMRVContentProtected" || name == "WM/MediaIsProtected") {
    // The flag is only ever raised; a zero in one descriptor doesn't undo what another descriptor
    // or an encryption object set.
    if (value.number && *value.number != 0) info.copyProtected = true;
  }
}

// A cursor over one object that refuses to step past its end.
struct Cursor {
  std::string_view bytes;
  std::size_t at;

  bool take(std::size_t count, std::string_view& out) {
    // Compares with what is left instead of adding to at, so a large count can't wrap. This relies
    // on at never exceeding the size, which callers ensure by checking the object's length before
    // they place the cursor.
    if (count > bytes.size() - at) return false;
    out = bytes.substr(at, count);
    at += count;
    return true;
  }
  bool take16(std::uint16_t& out) {
    std::string_view two;
    if (!take(2, two)) return false;
    out = bytes::le16(two, 0);
    return true;
  }
};

void readExtendedDescriptors(std::string_view object, RecordingInfo& info) {
  Cursor c{object, objectHeaderSize};
  std::uint16_t count = 0;
  if (!c.take16(count)) return;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t nameLength = 0, type = 0, valueLength = 0;
    std::string_view nameBytes, valueBytes;
    // Each descriptor is a name length, the name, a type, a value length and the value, lengths in
    // bytes. One that runs past the object ends the reading, since the start of the next is then
    // unknown.
    if (!c.take16(nameLength) || !c.take(nameLength, nameBytes) || !c.take16(type) || !c.take16(valueLength) ||
        !c.take(valueLength, valueBytes)) {
      return;
    }
    // Trimming the name drops its closing NUL, without which the exact comparisons in
    // applyDescriptor() would fail. A blank name becomes "" and matches none of them.
    applyDescriptor(recordingText(nameBytes).value_or(""), descriptorValue(type, valueBytes), info);
  }
}

void readContentDescription(std::string_view object, RecordingInfo& info) {
  // The header's 24 bytes and five 16-bit lengths make 34; the texts follow in the order of their
  // lengths.
  if (object.size() < 34) return;
  std::vector<std::optional<std::string>> texts;
  Cursor c{object, 34};
  for (std::size_t i = 0; i < 5; ++i) {
    std::string_view bytes;
    if (!c.take(bytes::le16(object, objectHeaderSize + 2 * i), bytes)) break;
    // Blank texts are kept as empty entries so that the positions below still hold.
    texts.push_back(recordingText(bytes));
  }
  // Fills gaps only, so a title or summary from the extended descriptors stays.
  if (!info.title && !texts.empty() && texts[0]) info.title = texts[0];
  if (!info.summary && texts.size() >= 4 && texts[3]) info.summary = texts[3];
}

void readFileProperties(std::string_view object, RecordingInfo& info) {
  if (object.size() < 104) return;
  double playTime = static_cast<double>(bytes::le64(object, 64)) / 10'000'000;
  // A play time of zero leaves the duration unset rather than reporting 0 seconds.
  if (!(playTime > 0)) return;
  double preroll = static_cast<double>(bytes::le64(object, 80)) / 1000;
  // The play time includes the preroll. A stored 36,050,000,000 gives 3605 s, and a preroll of
  // 5000 takes off 5 s, leaving 3600. A preroll longer than the play time gives 0.
  info.duration = playTime - preroll < 0 ? 0 : playTime - preroll;
}

}  // namespace

std::optional<RecordingInfo> RecordingInfo::fromASF(std::string_view bytes) {
  if (bytes.size() < 30 || !bytes.starts_with(signatures::asfHeader)) return std::nullopt;
  RecordingInfo info;
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::size_t limit = bytes.size();
  std::uint64_t headerSize = bytes::le64(bytes, 16);
  // The walk stops at the header's stated end or at the end of the bytes, whichever comes first. A
  // stated size too small for any object gives an empty RecordingInfo, not none.
  if (headerSize < limit && headerSize <= largest) limit = static_cast<std::size_t>(headerSize);

  for (std::size_t offset = 30; offset + objectHeaderSize <= limit;) {
    std::string_view guid = bytes.substr(offset, 16);
    std::uint64_t size = bytes::le64(bytes, offset + 16);
    // A size below 24 can't cover the object's own header, and a size of 0 would keep the loop at
    // the same offset forever. Comparing with limit - offset avoids the overflow that offset +
    // size could have.
    if (size < objectHeaderSize || size > largest || size > limit - offset) break;
    std::string_view object = bytes.substr(offset, static_cast<std::size_t>(size));
    if (guid == filePropertiesObject) {
      readFileProperties(object, info);
    } else if (guid == contentDescriptionObject) {
      readContentDescription(object, info);
    } else if (guid == extendedContentDescriptionObject) {
      readExtendedDescriptors(object, info);
    } else if (guid == contentEncryptionObject || guid == extendedContentEncryptionObject) {
      info.copyProtected = true;
    }
    offset += static_cast<std::size_t>(size);
  }
  return info;
}

}  // namespace vx
