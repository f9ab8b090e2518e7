#pragma once
// Small byte builders for the recognition tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vx::testing {

std::string bytesOf(std::initializer_list<int> values);
std::string le16(std::uint16_t v);
std::string le32(std::uint32_t v);
std::string le64(std::uint64_t v);
std::string utf16le(std::u16string_view s);

// A dBase III table of one C field: a 32-byte header, one descriptor, the terminator and
// recordCount records of length 1 + fieldLength. yy/mm/dd is the update date.
std::string dbaseTable(int version, int recordCount, int fieldLength, int yy = 24, int mm = 3, int dd = 5);

}  // namespace vx::testing
