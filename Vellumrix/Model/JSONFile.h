#pragma once
// Reading the program's own small JSON files (settings, update state).

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

namespace vx {

// The JSON object a regular file holds; none when it is missing, unreadable, not JSON or not an
// object.
std::optional<nlohmann::ordered_json> readJSONObject(const std::filesystem::path& file);

}  // namespace vx
