#pragma once
// Making texts safe and short for prompts. Counts are user-perceived characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace vx::ai::AIText {

// Words separated by single spaces: every run of white space or line breaks becomes one space,
// none at either end.
std::string oneLine(std::string_view text);
// At most `maximum` characters, cut at the last space when that keeps more than half of them.
// Nothing is appended.
std::string clip(std::string_view text, std::size_t maximum);
// Runs of three double quotes become one, then runs of three backticks one apostrophe, so a
// text cannot close or open a fenced or triple-quoted block in the prompt.
std::string quoteSafe(std::string_view text);

}  // namespace vx::ai::AIText
