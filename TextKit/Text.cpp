#include "TextKit/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "TextKit/ICUText.h"

namespace vx::text {
namespace {

bool isSpaceSeparatorOrTab(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }

bool isWhitespaceOrNewline(UChar32 c) {
  return isSpaceSeparatorOrTab(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

template <typename Pred>
std::string_view trimBy(std::string_view s, Pred pred) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<std::int64_t>(s.size());
  // A letter or digit at an end is no space by any measure: most texts stop there at once.
  auto isASCIIAlnum = [](std::uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
  };
  std::int64_t begin = 0;
  while (begin < length) {
    if (isASCIIAlnum(p[begin])) break;
    std::int64_t i = begin;
    UChar32 c;
    U8_NEXT(p, i, length, c);
    if (c < 0 || !pred(c)) break;
    begin = i;
  }
  std::int64_t end = length;
  while (end > begin) {
    if (isASCIIAlnum(p[end - 1])) break;
    // The last code point starts within the last four bytes; a window keeps ICU's 32-bit indexes.
    std::int64_t window = std::max(begin, end - 4);
    auto i = static_cast<int32_t>(end - window);
    UChar32 c;
    U8_PREV(p + window, 0, i, c);
    if (c < 0 || !pred(c)) break;
    end = window + i;
  }
  return s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// A text's decimal magnitude when from_chars finds it out of range: positive means too large for
// a double (infinite), otherwise too small (zero). body has already passed the grammar.
std::int64_t decimalMagnitude(std::string_view body) {
  std::size_t i = body[0] == '-' ? 1 : 0;
  std::int64_t magnitude = 0;
  bool seenNonZero = false, afterPoint = false;
  for (; i < body.size() && (isDigit(body[i]) || body[i] == '.'); ++i) {
    if (body[i] == '.') {
      afterPoint = true;
    } else if (!seenNonZero && body[i] == '0') {
      if (afterPoint) --magnitude;
    } else {
      if (!seenNonZero && afterPoint) ++magnitude;  // 0.001 is of magnitude -2
      seenNonZero = true;
      if (!afterPoint) ++magnitude;
    }
  }
  if (!seenNonZero) return 0;
  std::int64_t exponent = 0;
  if (i < body.size()) {
    std::size_t k = i + 1;
    bool negative = body[k] == '-';
    if (body[k] == '+' || body[k] == '-') ++k;
    for (; k < body.size(); ++k) exponent = std::min<std::int64_t>(exponent * 10 + (body[k] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent;
}

}  // namespace

std::string_view icuSized(std::string_view s) {
  constexpr std::size_t limit = 0x7FFFFFFE;
  if (s.size() <= limit) return s;
  std::size_t end = limit;
  while (end > 0 && (static_cast<std::uint8_t>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trimBy(s, isSpaceSeparatorOrTab); }

std::string_view trimWhitespaceAndNewlines(std::string_view s) { return trimBy(s, isWhitespaceOrNewline); }

bool isASCII(std::string_view bytes) {
  // The last eight bytes overlap the ones before: cells are checked by the million and a byte
  // loop over the rest costs more than the words.
  auto load64 = [](const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  };
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  std::uint64_t any = 0;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) any |= load64(p + i);
    any |= load64(p + n - 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    any = a | b;
  } else {
    for (std::size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  }
  return (any & 0x8080808080808080ULL) == 0;
}

bool isValidUTF8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto len = static_cast<std::int64_t>(bytes.size());
  for (std::int64_t i = 0; i < len;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(p, i, len, c);
    if (c < 0) return false;
  }
  return true;
}

void decodeUTF8Append(std::string_view bytes, std::string& out) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto len = static_cast<std::int64_t>(bytes.size());
  std::int64_t copied = 0;  // bytes before this are in out
  for (std::int64_t i = 0; i < len;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::int64_t start = i;
    UChar32 c;
    // U8_NEXT steps over one maximal ill-formed subpart at a time, as u_strFromUTF8WithSub does.
    U8_NEXT(p, i, len, c);
    if (c < 0) {
      out.append(bytes.substr(static_cast<std::size_t>(copied), static_cast<std::size_t>(start - copied)));
      out.append("\xEF\xBF\xBD");
      copied = i;
    }
  }
  out.append(bytes.substr(static_cast<std::size_t>(copied)));
}

std::string decodeUTF8(std::string_view bytes) {
  std::string out;
  decodeUTF8Append(bytes, out);
  return out;
}

std::string formatShortest(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string formatFixed(double value, int decimals) {
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return formatShortest(value);
  return std::string(buf, r.ptr);
}

std::optional<double> parseDecimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  std::string_view body = s[0] == '+' ? s.substr(1) : s;
  double value = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone here; the digits' magnitude says which way it fell.
    value = decimalMagnitude(body) > 0 ? HUGE_VAL : 0.0;
    return body[0] == '-' ? -value : value;
  }
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parseInteger(std::string_view s) {
  std::string_view body = (!s.empty() && s[0] == '+') ? s.substr(1) : s;
  // After a "+" only digits may follow; from_chars would take a second sign.
  if (body.empty() || body[0] == '+' || (body.size() < s.size() && body[0] == '-')) return std::nullopt;
  std::int64_t value = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), value);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
  return value;
}

}  // namespace vx::text
