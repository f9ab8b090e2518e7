#include "TextKit/Text.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>

namespace vx::text {
namespace {

bool isSpaceSeparatorOrTab(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }

bool isWhitespaceOrNewline(UChar32 c) {
  return isSpaceSeparatorOrTab(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

template <typename Pred>
std::string_view trimBy(std::string_view s, Pred pred) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t len = static_cast<int32_t>(s.size());
  int32_t begin = 0;
  while (begin < len) {
    int32_t i = begin;
    UChar32 c;
    U8_NEXT(p, i, len, c);
    if (c < 0 || !pred(c)) break;
    begin = i;
  }
  int32_t end = len;
  while (end > begin) {
    int32_t i = end;
    UChar32 c;
    U8_PREV(p, begin, i, c);
    if (c < 0 || !pred(c)) break;
    end = i;
  }
  return s.substr(begin, end - begin);
}

icu::UnicodeString fromUTF8(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

const icu::Collator& collator() {
  static const icu::Collator* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    icu::Collator* c = icu::Collator::createInstance(icu::Locale::getRoot(), status);
    c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    c->setAttribute(UCOL_STRENGTH, UCOL_TERTIARY, status);
    return c;
  }();
  return *instance;
}

}  // namespace

std::string_view trim(std::string_view s) { return trimBy(s, isSpaceSeparatorOrTab); }

std::string_view trimWhitespaceAndNewlines(std::string_view s) { return trimBy(s, isWhitespaceOrNewline); }

void foldAppend(std::string_view s, std::string& out) {
  UErrorCode status = U_ZERO_ERROR;
  static const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  static const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString folded = fromUTF8(s).foldCase();
  icu::UnicodeString decomposed = nfd->normalize(folded, status);
  icu::UnicodeString kept;
  UChar32 base = -1;
  for (int32_t i = 0; i < decomposed.length();) {
    UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    bool mark = u_getCombiningClass(c) != 0 || u_charType(c) == U_NON_SPACING_MARK;
    if (mark && base >= 0 && base < 0x510) continue;
    if (!mark) base = c;
    kept.append(c);
  }
  nfc->normalize(kept, status).toUTF8String(out);
}

std::string fold(std::string_view s) {
  std::string out;
  foldAppend(s, out);
  return out;
}

int compare(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = collator().compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  int c = a.compare(b);  // UTF-8 byte order is code point order
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void appendSortKey(std::string_view s, std::string& out) {
  icu::UnicodeString u = fromUTF8(s);
  uint8_t buffer[512];
  int32_t n = collator().getSortKey(u, buffer, sizeof buffer);
  if (n > static_cast<int32_t>(sizeof buffer)) {
    std::string big(n, '\0');
    collator().getSortKey(u, reinterpret_cast<uint8_t*>(big.data()), n);
    out.append(big.data(), n);  // ends with its 0 terminator
  } else {
    out.append(reinterpret_cast<const char*>(buffer), n);
  }
  out.append(s);
}

std::size_t characterCount(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  icu::UnicodeString u = fromUTF8(s);
  it->setText(u);
  std::size_t n = 0;
  for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++n;
  return n;
}

std::string_view characterPrefix(std::string_view s, std::size_t n) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
  it->setText(ut, status);
  int32_t end = 0;
  for (std::size_t i = 0; i < n; ++i) {
    int32_t p = it->next();
    if (p == icu::BreakIterator::DONE) {
      end = static_cast<int32_t>(s.size());
      break;
    }
    end = p;
  }
  utext_close(ut);
  return s.substr(0, end);
}

std::vector<std::size_t> characterBoundaries(std::string_view s) {
  std::vector<std::size_t> bounds{0};
  if (s.empty()) return bounds;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
  it->setText(ut, status);
  for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) bounds.push_back(static_cast<std::size_t>(p));
  utext_close(ut);
  if (bounds.back() != s.size()) bounds.push_back(s.size());
  return bounds;
}

bool isValidUTF8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  int32_t len = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U8_NEXT(p, i, len, c);
    if (c < 0) return false;
  }
  return true;
}

void decodeUTF8Append(std::string_view bytes, std::string& out) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  int32_t len = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < len;) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, len, c);
    if (c < 0) {
      out.append("\xEF\xBF\xBD");
    } else {
      out.append(bytes.substr(start, i - start));
    }
  }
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
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  std::string_view body = s[0] == '+' ? s.substr(1) : s;
  double value = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone here: work out zero or infinity by the exponent's sign.
    bool negative = body[0] == '-';
    std::size_t e = body.find_first_of("eE");
    bool tiny = e != std::string_view::npos && body.substr(e + 1).starts_with('-');
    value = tiny ? 0.0 : HUGE_VAL;
    if (negative) value = -value;
    return value;
  }
  if (r.ptr != body.data() + body.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parseInteger(std::string_view s) {
  std::string_view body = (!s.empty() && s[0] == '+') ? s.substr(1) : s;
  if (body.empty() || body[0] == '+') return std::nullopt;
  std::int64_t value = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), value);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
  return value;
}

}  // namespace vx::text
