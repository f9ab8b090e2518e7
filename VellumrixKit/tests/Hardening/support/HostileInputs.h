#pragma once
// Small hostile files made in the test: dBase tables, memo files and Project XML.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::hardening {

struct FieldSpec {
  std::string name;
  char type;
  std::uint8_t length;
  std::uint8_t decimals = 0;
};

// A table file: 32-byte header, descriptors, 0x0D, records as given (each padded or cut to the
// record length the fields need), and a 0x1A end marker.
std::string tableBytes(std::uint8_t version, const std::vector<FieldSpec>& fields,
                       const std::vector<std::string>& records);

// Overwrites little-endian numbers in place.
void putLE16(std::string& bytes, std::size_t at, std::uint16_t value);
void putLE32(std::string& bytes, std::size_t at, std::uint32_t value);
void putBE16(std::string& bytes, std::size_t at, std::uint16_t value);
void putBE32(std::string& bytes, std::size_t at, std::uint32_t value);

// Repeats text n times.
std::string repeated(std::string_view text, std::size_t n);

}  // namespace vx::hardening
