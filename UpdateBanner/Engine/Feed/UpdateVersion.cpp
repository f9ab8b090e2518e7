/*
 * Checks and compares dotted versions as text, without converting them to integers, so no length
 * can overflow. The comparison takes one part from each side per round through a helper that
 * shortens the caller's view.
 */
#include "UpdateBanner/Engine/Feed/UpdateVersion.h"

#include <algorithm>

namespace updateengine {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The next part of a version, with its leading zeros removed; a part that is not a whole number
// reads as "" (zero).
std::string_view nextPart(std::string_view& rest) {
  const auto dot = rest.find('.');
  std::string_view part = rest.substr(0, dot);
  // Past the last part the rest stays empty and reads as zero, which makes "1.2" equal "1.2.0".
  rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  if (!std::all_of(part.begin(), part.end(), isDigit)) return {};
  while (!part.empty() && part.front() == '0') part.remove_prefix(1);
  return part;
}

}  // namespace

bool isUpdateVersion(std::string_view text) {
  if (text.empty() || text.size() > maximumVersionBytes) return false;
  // Starts over at each dot, which refuses ".1", "1..2" and "1.".
  bool partHasDigit = false;
  for (char c : text) {
    if (c == '.') {
      if (!partHasDigit) return false;
      partHasDigit = false;
    } else if (isDigit(c)) {
      partHasDigit = true;
    } else {
      return false;
    }
  }
  return partHasDigit;
}

int compareVersions(std::string_view a, std::string_view b) {
  while (!a.empty() || !b.empty()) {
    const std::string_view x = nextPart(a);
    const std::string_view y = nextPart(b);
    // With leading zeros gone the longer number is larger, as 10 is to 9; at equal length text
    // order is numeric order.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (const int order = x.compare(y); order != 0) return order < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace updateengine
