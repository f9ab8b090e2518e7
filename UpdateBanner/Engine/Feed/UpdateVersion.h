#pragma once
// Versions as the feed writes them: whole numbers separated by dots, "1.10" after "1.9".

#include <cstddef>
#include <string_view>

namespace updateengine {

inline constexpr std::size_t maximumVersionBytes = 64;

// Dot-separated whole numbers (no sign, no blank part), at most 64 bytes.
bool isUpdateVersion(std::string_view text);

// Negative, zero or positive. Missing parts count 0 ("1.2" == "1.2.0"); numbers of any length
// compare by value; a part that is not a whole number counts 0.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace updateengine
