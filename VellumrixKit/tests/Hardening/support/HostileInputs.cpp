/*
 * Builds small table files as byte strings and patches numbers into them. tableBytes writes its
 * counts and lengths through the little-endian helpers, and a test can then overwrite parts of the
 * result. The put functions change bytes in place, so the whole number must fit within the string.
 */
#include "support/HostileInputs.h"

namespace vx::hardening {

std::string tableBytes(std::uint8_t version, const std::vector<FieldSpec>& fields,
                       const std::vector<std::string>& records) {
  // Starts at 1 for the deletion flag that leads a dBase record.
  std::size_t recordLength = 1;
  for (const auto& f : fields) recordLength += f.length;
  // Two fields give 32 + 64 + 1 = 97, the last byte being the 0x0D.
  const std::size_t headerLength = 32 + 32 * fields.size() + 1;
  std::string bytes(32, '\0');
  bytes[0] = static_cast<char>(version);
  bytes[1] = 124;
  bytes[2] = 12;
  bytes[3] = 31;
  putLE32(bytes, 4, static_cast<std::uint32_t>(records.size()));
  putLE16(bytes, 8, static_cast<std::uint16_t>(headerLength));
  putLE16(bytes, 10, static_cast<std::uint16_t>(recordLength));
  bytes[29] = 0x03;
  for (const auto& f : fields) {
    std::string descriptor(32, '\0');
    // Ten bytes at most, so byte 10 stays zero and ends the name.
    descriptor.replace(0, std::min<std::size_t>(f.name.size(), 10), f.name.substr(0, 10));
    descriptor[11] = f.type;
    descriptor[16] = static_cast<char>(f.length);
    descriptor[17] = static_cast<char>(f.decimals);
    bytes += descriptor;
  }
  bytes += '\r';
  for (auto record : records) {
    record.resize(recordLength, ' ');
    bytes += record;
  }
  bytes += '\x1a';
  return bytes;
}

void putLE16(std::string& bytes, std::size_t at, std::uint16_t value) {
  for (int i = 0; i < 2; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void putLE32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void putBE16(std::string& bytes, std::size_t at, std::uint16_t value) {
  // The high byte goes first: 0x1234 is stored as 12 34.
  for (int i = 0; i < 2; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (1 - i)));
}

void putBE32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (3 - i)));
}

std::string repeated(std::string_view text, std::size_t n) {
  std::string out;
  out.reserve(text.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += text;
  return out;
}

}  // namespace vx::hardening
