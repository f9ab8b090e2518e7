#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vx {

// The Project version that saved an .mpp plan, known by the name of a storage in the compound
// file; the raw value is that name ("   114").
enum class MPPVersion { mpp8, mpp9, mpp12, mpp14 };

inline constexpr std::array<MPPVersion, 4> allMPPVersions = {MPPVersion::mpp8, MPPVersion::mpp9, MPPVersion::mpp12,
                                                             MPPVersion::mpp14};

std::string_view rawValue(MPPVersion version);
std::optional<MPPVersion> mppVersionFromRawValue(std::string_view raw);
// English display title ("Project 2010 or later").
std::string_view title(MPPVersion version);

// The version of an .mpp plan from the start of its file (the loader reads at most 32 MiB);
// none when no version storage is found among the directory entries there. Never fails.
std::optional<MPPVersion> detectMPPVersion(std::string_view bytes);

}  // namespace vx
