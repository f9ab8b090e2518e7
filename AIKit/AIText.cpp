/*
 * Prepares text for prompts by walking it in user-perceived characters, so no cut or replacement
 * splits one.
 */
#include "AIKit/AIText.h"

#include "AIKit/Characters.h"

namespace vx::ai::AIText {
namespace {

// Left to right, without overlaps: every run of three `from` characters becomes `to`.
std::string replaceTriples(std::string_view text, std::string_view from, std::string_view to) {
  detail::Characters chars(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < chars.size();) {
    // The bound comes first, so the last two characters are copied without looking past the end.
    if (i + 2 < chars.size() && chars[i] == from && chars[i + 1] == from && chars[i + 2] == from) {
      out += to;
      i += 3;
    } else {
      out += chars[i];
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string oneLine(std::string_view text) {
  detail::Characters chars(text);
  std::string out;
  bool pendingSpace = false;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (detail::isWhitespace(chars[i])) {
      // A space is only noted here and written before the next word, which drops leading and
      // trailing ones.
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out += chars[i];
  }
  return out;
}

std::string clip(std::string_view text, std::size_t maximum) {
  detail::Characters chars(text);
  if (chars.size() <= maximum) return std::string(text);
  for (std::size_t i = maximum; i-- > 0;) {
    if (chars[i] != " ") continue;
    // "hello wonderful" clipped to 10 has its last space at 5, not above 10 / 2, so the cut falls
    // mid-word: "hello wond".
    if (i > maximum / 2) return std::string(text.substr(0, chars.begin(i)));
    break;
  }
  return std::string(text.substr(0, chars.begin(maximum)));
}

std::string quoteSafe(std::string_view text) { return replaceTriples(replaceTriples(text, "\"", "\""), "`", "'"); }

}  // namespace vx::ai::AIText
