/*
 * Turns the first bytes of a table file into a header whose fields have their final place in the
 * record. The version byte is judged first, because the flavor decides which descriptor layout
 * applies and whether field flags and displacements mean anything. Descriptors are then read as
 * stored, and a separate layout step corrects lengths, settles offsets and numbers the null-flag
 * bits. Damage that leaves nothing to read throws a DBFError, while fields that overrun the record
 * only leave a note.
 */
#include "VellumrixKit/DBF/DBFHeader.h"

#include <algorithm>
#include <numeric>

#include "TextKit/Text.h"
#include "VellumrixKit/DBF/ByteOrder.h"
#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/Table/CodePage.h"

namespace vx {
namespace {

// Bounds only the view for the fixed header values; descriptors are read from the whole data.
constexpr std::size_t fixedHeaderPrefix = 4096;

struct VersionInfo {
  DBFFlavor flavor;
  bool hasMemoFile;
};

// For Visual FoxPro the version byte does not tell about a memo file, so bit 0x02 of the table
// flags decides. An unknown version gives none, which parse reports as notDBF.
std::optional<VersionInfo> versionInfo(std::uint8_t version, std::uint8_t tableFlags) {
  switch (version) {
    case 0x02: return VersionInfo{DBFFlavor::foxBase, false};
    case 0xFB: return VersionInfo{DBFFlavor::foxBase, true};
    case 0x03: return VersionInfo{DBFFlavor::dBase3, false};
    case 0x83: return VersionInfo{DBFFlavor::dBase3, true};
    case 0x43:
    case 0x63: return VersionInfo{DBFFlavor::dBase4, false};
    case 0x7B:
    case 0x8B:
    case 0xCB: return VersionInfo{DBFFlavor::dBase4, true};
    case 0x04: return VersionInfo{DBFFlavor::dBase7, false};
    case 0x8C: return VersionInfo{DBFFlavor::dBase7, true};
    case 0xF5: return VersionInfo{DBFFlavor::foxPro, true};
    case 0x30:
    case 0x31:
    case 0x32: return VersionInfo{DBFFlavor::visualFoxPro, (tableFlags & 0x02) != 0};
    case 0xE5: return VersionInfo{DBFFlavor::clipperSix, true};
    default: return std::nullopt;
  }
}

std::optional<DayDate> lastUpdate(std::string_view head) {
  std::int64_t yy = bytes::u8(head, 1);
  // The year byte counts from 1900, except that values below 80 mean 20yy: 95 gives 1995, 24 gives
  // 2024, and 124 also gives 2024. An impossible date is left out instead of failing the table.
  DayDate date{yy < 80 ? 2000 + yy : 1900 + yy, bytes::u8(head, 2), bytes::u8(head, 3)};
  if (!date.isValid()) return std::nullopt;
  return date;
}

struct DescriptorLayout {
  std::size_t first;     // offset of the first descriptor
  std::size_t size;      // bytes per descriptor
  std::size_t nameSize;  // bytes of the name
  std::size_t typeAt;    // offsets inside a descriptor
  std::size_t lengthAt;
  std::size_t decimalsAt;
};

constexpr DescriptorLayout classicLayout{32, 32, 11, 11, 16, 17};
constexpr DescriptorLayout dBase7Layout{68, 48, 32, 32, 33, 34};

DBFField readDescriptor(std::string_view d, const DescriptorLayout& layout, bool visualFoxPro, std::int64_t number,
                        const CodePage& page) {
  std::string_view nameBytes = d.substr(0, layout.nameSize);
  // Without a zero byte find returns npos, and the minimum then keeps the full name width.
  nameBytes = nameBytes.substr(0, std::min(nameBytes.find('\0'), nameBytes.size()));
  auto type = bytes::u8(d, layout.typeAt);
  if (type < 0x20 || type > 0x7E) throw DBFError::fieldWithoutType(number);

  DBFField field;
  field.name = std::string(text::trim(page.decode(nameBytes)));
  // A blank name is replaced by the field's 1-based position, such as FIELD3, so no column goes
  // without a name.
  if (field.name.empty()) field.name = "FIELD" + std::to_string(number);
  field.type = static_cast<char>(type);
  field.length = bytes::u8(d, layout.lengthAt);
  field.decimals = bytes::u8(d, layout.decimalsAt);
  // Only Visual FoxPro has field flags and displacements; elsewhere those bytes are reserved,
  // and some writers leave junk there that would hide every column.
  if (visualFoxPro) {
    auto flags = bytes::u8(d, 18);
    field.isSystem = (flags & 0x01) != 0;
    field.nullable = (flags & 0x02) != 0;
    field.binary = (flags & 0x04) != 0;
    // Displacements are kept for the layout step, which decides whether they hold.
    field.offset = bytes::le32(d, 12);
  }
  return field;
}

std::vector<DBFField> readDescriptors(std::string_view data, const DBFHeader& header, std::int64_t codePage) {
  const DescriptorLayout& layout = header.isDBase7() ? dBase7Layout : classicLayout;
  auto headerLength = static_cast<std::size_t>(header.headerLength);
  // substr clips to the data at hand, so a short prefix yields a smaller area, and the loop's size
  // check below stops before an incomplete descriptor.
  std::string_view area = data.substr(0, std::max<std::size_t>(headerLength, 68));
  CodePage page{codePage};
  std::vector<DBFField> fields;
  for (std::size_t at = layout.first;; at += layout.size) {
    // This bounds check has to come before the terminator test, which reads the byte at this
    // position. The list ends at the header's end, at a descriptor that does not fit or at 0x0D,
    // whichever comes first.
    if (at >= headerLength || at + layout.size > area.size()) break;
    if (bytes::u8(area, at) == 0x0D) break;
    auto number = static_cast<std::int64_t>(fields.size()) + 1;
    fields.push_back(readDescriptor(area.substr(at, layout.size), layout, header.isVisualFoxPro(), number, page));
  }
  return fields;
}

std::int64_t totalLength(const std::vector<DBFField>& fields) {
  // The sum starts at 1 for the deletion flag, so fields of 20 and 10 bytes make a record of 31.
  return std::accumulate(fields.begin(), fields.end(), std::int64_t{1},
                         [](std::int64_t sum, const DBFField& f) { return sum + f.length; });
}

// Stored displacements hold only if each field lies inside the record behind the deletion flag and
// at least one starts past byte 1. A single field at 1 fails that last test harmlessly, as
// counting lengths puts it at 1 too.
bool keepsDisplacements(const std::vector<DBFField>& fields, std::int64_t recordLength) {
  bool anyAboveOne = false;
  for (const auto& f : fields) {
    if (f.offset < 1 || f.offset + f.length > recordLength) return false;
    anyAboveOne = anyAboveOne || f.offset > 1;
  }
  return anyAboveOne;
}

// Clipper and others, Visual FoxPro writers among them, store lengths above 255 of character
// fields in the decimal count.
void repairLongCharacterFields(std::vector<DBFField>& fields, std::int64_t recordLength) {
  // A total that already fits proves the decimal counts are no length parts. Otherwise the change
  // is tried on a copy and taken only if it meets the record length exactly: length 44 with
  // decimals 1 becomes 1 * 256 + 44 = 300.
  if (totalLength(fields) == recordLength) return;
  auto trial = fields;
  for (auto& f : trial) {
    if (f.type == 'C' && f.decimals > 0) {
      f.length = f.decimals * 256 + f.length;
      f.decimals = 0;
    }
  }
  if (totalLength(trial) == recordLength) fields = std::move(trial);
}

// Bits are handed out in field order, a field's length bit before its null bit. A nullable V field
// first in the table takes bits 0 and 1, and a nullable N field after it takes 2. System fields
// use up no bit.
void numberNullFlagBits(std::vector<DBFField>& fields) {
  std::int64_t next = 0;
  for (auto& f : fields) {
    if (f.isSystem) continue;
    if (f.type == 'V' || f.type == 'Q') f.lengthBit = next++;
    if (f.nullable) f.nullBit = next++;
  }
}

void layOut(DBFHeader& header) {
  auto& fields = header.fields;
  bool kept = header.isVisualFoxPro() && keepsDisplacements(fields, header.recordLength);
  // Lengths must be repaired before the offsets are summed from them, or the fields behind a long
  // character field would start too early.
  repairLongCharacterFields(fields, header.recordLength);
  if (!kept) {
    std::int64_t offset = 1;
    for (auto& f : fields) {
      f.offset = offset;
      offset += f.length;
    }
  }
  if (totalLength(fields) > header.recordLength) header.notes.push_back(DBFNote::fieldsLongerThanRecord());
  if (header.isVisualFoxPro()) numberNullFlagBits(fields);
}

}  // namespace

DBFHeader DBFHeader::parse(std::string_view data, std::int64_t codePage) {
  std::string_view head = data.substr(0, fixedHeaderPrefix);
  // The fixed positions read below all lie under 33, so this one check covers them.
  if (head.size() < 33) throw DBFError::notDBF();
  auto info = versionInfo(bytes::u8(head, 0), bytes::u8(head, 28));
  if (!info) throw DBFError::notDBF();

  DBFHeader header;
  header.version = bytes::u8(head, 0);
  header.flavor = info->flavor;
  header.hasMemoFile = info->hasMemoFile;
  header.lastUpdated = lastUpdate(head);
  header.recordCountInHeader = bytes::le32(head, 4);
  header.headerLength = bytes::le16(head, 8);
  header.recordLength = bytes::le16(head, 10);
  header.languageDriver = bytes::u8(head, 29);
  if (header.headerLength < 33 || header.recordLength == 0) throw DBFError::notDBF();
  bool dBase3or4 = header.flavor == DBFFlavor::dBase3 || header.flavor == DBFFlavor::dBase4;
  // Byte 15 is taken as an encryption mark for these two flavors only; elsewhere a 1 there does
  // not stop the parse.
  if (dBase3or4 && bytes::u8(head, 15) == 1) throw DBFError::encrypted();

  // Needs the flavor and header length set above, which choose the descriptor layout and the end
  // of the list.
  header.fields = readDescriptors(data, header, codePage);
  if (header.fields.empty()) throw DBFError::noFields();
  layOut(header);
  return header;
}

bool DBFHeader::isMemoField(const DBFField& field) const {
  switch (field.type) {
    case 'M':
    case 'G':
    case 'P':
    case 'W': return true;
    // B depends on the flavor here, although DBFField::kind() calls it a number by its letter
    // alone.
    case 'B': return !isVisualFoxPro();
    default: return false;
  }
}

bool DBFHeader::hasMemoFields() const {
  return std::any_of(fields.begin(), fields.end(), [&](const DBFField& f) { return isMemoField(f); });
}

std::string_view DBFHeader::memoExtension() const {
  switch (flavor) {
    case DBFFlavor::foxBase:
    case DBFFlavor::foxPro:
    case DBFFlavor::visualFoxPro: return "fpt";
    case DBFFlavor::clipperSix: return "smt";
    case DBFFlavor::dBase3:
    case DBFFlavor::dBase4:
    case DBFFlavor::dBase7: return "dbt";
  }
  return "dbt";
}

}  // namespace vx
