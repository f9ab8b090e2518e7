#pragma once
// Reading the program's own small JSON files (settings, update state). They are outside input
// like any other file: a file too large, nested too deeply, not UTF-8 or not JSON is refused
// whole, never half read and never allowed to exhaust the stack.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace vx {

// Far beyond any file the program writes itself.
inline constexpr std::size_t jsonFileByteLimit = 1 << 20;
inline constexpr int jsonDepthLimit = 64;

// The bytes as JSON, or a discarded value when they are not JSON or nest deeper than
// jsonDepthLimit.
nlohmann::ordered_json parseBoundedJSON(std::string_view bytes);

// What a file held.
struct JSONFileContents {
  enum class State {
    missing,   // no file (a link to no file counts as none)
    object,    // a JSON object, in `object`
    unusable,  // anything else: unreadable, not a regular file, too large, not a JSON object
  };
  State state = State::missing;
  nlohmann::ordered_json object;
};

JSONFileContents readJSONFile(const std::filesystem::path& file);

// The JSON object a file holds; none when it is missing or unusable.
std::optional<nlohmann::ordered_json> readJSONObject(const std::filesystem::path& file);

}  // namespace vx
