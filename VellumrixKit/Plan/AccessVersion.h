#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vx {

// The Access database engine version; the raw value is the header's version byte.
enum class AccessVersion : std::uint8_t { jet3 = 0, jet4 = 1, ace12 = 2, ace14 = 3, ace15 = 4, ace16 = 5, ace17 = 6 };

inline constexpr std::array<AccessVersion, 7> allAccessVersions = {
    AccessVersion::jet3,  AccessVersion::jet4,  AccessVersion::ace12, AccessVersion::ace14,
    AccessVersion::ace15, AccessVersion::ace16, AccessVersion::ace17};

inline std::int64_t rawValue(AccessVersion version) { return static_cast<std::int64_t>(version); }
// None outside 0–6.
std::optional<AccessVersion> accessVersionFromRawValue(std::int64_t raw);
// English display title ("Access 2000–2003 (Jet 4)").
std::string_view title(AccessVersion version);

}  // namespace vx
