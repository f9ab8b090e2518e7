#include "support/PlanBytes.h"

namespace vx::testing {

std::string bytesOf(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::string le16(std::uint16_t v) { return bytesOf({v & 0xFF, v >> 8}); }
std::string le32(std::uint32_t v) {
  return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16));
}
std::string le64(std::uint64_t v) {
  return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32));
}

std::string utf16le(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += le16(c);
  return out;
}

std::string dbaseTable(int version, int recordCount, int fieldLength, int yy, int mm, int dd) {
  const int headerLength = 32 + 32 + 1;
  const int recordLength = 1 + fieldLength;
  std::string h = bytesOf({version, yy, mm, dd});
  h += le32(static_cast<std::uint32_t>(recordCount));
  h += le16(headerLength);
  h += le16(static_cast<std::uint16_t>(recordLength));
  h.resize(32, '\0');
  std::string descriptor = "NAME";
  descriptor.resize(11, '\0');
  descriptor += 'C';
  descriptor.resize(16, '\0');
  descriptor += bytesOf({fieldLength, 0});
  descriptor.resize(32, '\0');
  h += descriptor;
  h += '\x0D';
  for (int r = 0; r < recordCount; ++r) h += ' ' + std::string(static_cast<std::size_t>(fieldLength), 'x');
  return h;
}

}  // namespace vx::testing
