#pragma once
// Helpers shared by the fuzz targets.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "VellumrixKit/Table/RecordTable.h"

namespace vx::fuzz {

// Several files travel in one input, separated by this marker, so that seeds can be made
// with `cat` and a mutation can still move bytes from one file to another.
inline constexpr std::string_view splitMarker = "|VX-SPLIT|";

// The parts of an input, at most `count` (the last part keeps any further markers); missing
// parts are empty.
std::vector<std::string_view> splitInput(const std::uint8_t* data, std::size_t size, std::size_t count);

// Decodes every cell of a table and its core text, so that cell decoding is fuzzed with the
// reader that built the table; aborts on a text that is not UTF-8. Returns a digest so that the work cannot be
// optimised away.
std::uint64_t decodeEveryCell(const RecordTable& table);

}  // namespace vx::fuzz
