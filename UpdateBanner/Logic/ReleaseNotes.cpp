// Release notes from a feed, as the plain text the popover shows.
//
// The notes are outside input, and the popover converts them on the window thread, so no step may
// take more than linear time. ICU tries a pattern at every start position; a pattern ending in
// "[^>]*>" tried at each '<' of a text with no '>' after it reads to the end of the text every
// time. Those patterns therefore run over the text through its last '>' only (no match can end
// after it), and script and style elements, whose lazy ".*?</\1>" does the same for every
// unclosed opening tag, are removed by a scan that finds ICU's matches exactly.

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "TextKit/ICUText.h"
#include "TextKit/Text.h"
#include "UpdateBanner/Logic/UpdateBannerLogic.h"

namespace updatebanner::UpdateBannerLogic {
namespace {

using icu::UnicodeString;

UnicodeString fromUTF8(std::string_view text) {
  std::string_view sized = vx::text::icuSized(text);
  return UnicodeString::fromUTF8(icu::StringPiece(sized.data(), static_cast<int32_t>(sized.size())));
}

std::string toUTF8(const UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// --- Script and style elements: "(?is)<(script|style)[^>]*>.*?</\1>" -------------------------

// Where the case-insensitive word ends when it starts at `at`, or -1. As ICU compares literals and
// back references under (?i): code point by code point, each fully case-folded ("ſ" is "s", "ﬆ"
// is "st"), and a fold may not run past the end of the word.
int32_t matchFolded(const UnicodeString& text, int32_t at, std::u16string_view word) {
  std::size_t k = 0;
  int32_t i = at;
  const int32_t length = text.length();
  while (k < word.size()) {
    if (i >= length) return -1;
    UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    if (c < 0x80) {
      if (u_tolower(c) != word[k++]) return -1;
      continue;
    }
    UChar unit[2], folded[8];
    int32_t unitLength = 0;
    U16_APPEND_UNSAFE(unit, unitLength, c);
    UErrorCode status = U_ZERO_ERROR;
    int32_t foldedLength = u_strFoldCase(folded, 8, unit, unitLength, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return -1;
    for (int32_t f = 0; f < foldedLength; ++f) {
      if (k >= word.size() || folded[f] != word[k++]) return -1;
    }
  }
  return i;
}

// The first match at or after `from`, for `from` that never decreases: each position is looked
// at once over all the calls, which keeps the scan linear.
class ForwardSearch {
 public:
  // matchAt gives the end of a match starting at a position, or -1.
  ForwardSearch(int32_t length, std::function<int32_t(int32_t)> matchAt)
      : length_(length), matchAt_(std::move(matchAt)) {}

  // The start of the match, or -1; end() is its end.
  int32_t next(int32_t from) {
    if (found_ >= from) return found_;
    for (int32_t i = std::max(from, scanned_); i < length_; ++i) {
      int32_t end = matchAt_(i);
      if (end >= 0) {
        found_ = i;
        end_ = end;
        scanned_ = i + 1;
        return i;
      }
    }
    scanned_ = length_;
    found_ = -1;
    return -1;
  }
  int32_t end() const { return end_; }

 private:
  int32_t length_;
  std::function<int32_t(int32_t)> matchAt_;
  int32_t scanned_ = 0;
  int32_t found_ = -1;
  int32_t end_ = -1;
};

constexpr std::array<std::u16string_view, 2> elementNames = {u"script", u"style"};

void removeScriptAndStyle(UnicodeString& text) {
  const int32_t length = text.length();
  ForwardSearch tagEnd(length, [&](int32_t i) { return text.charAt(i) == u'>' ? i + 1 : -1; });
  auto closingTag = [&](std::u16string_view name) {
    return [&text, length, name](int32_t i) {
      if (text.charAt(i) != u'<' || i + 1 >= length || text.charAt(i + 1) != u'/') return -1;
      int32_t end = matchFolded(text, i + 2, name);
      return end >= 0 && end < length && text.charAt(end) == u'>' ? end + 1 : -1;
    };
  };
  std::array<ForwardSearch, 2> closing = {ForwardSearch(length, closingTag(elementNames[0])),
                                          ForwardSearch(length, closingTag(elementNames[1]))};
  UnicodeString out;
  int32_t copied = 0;
  for (int32_t i = 0; i < length;) {
    int32_t open = text.indexOf(u'<', i);
    if (open < 0) break;
    std::size_t name = 0;
    int32_t nameEnd = -1;
    for (; name < elementNames.size() && nameEnd < 0; ++name) nameEnd = matchFolded(text, open + 1, elementNames[name]);
    if (nameEnd < 0) {
      i = open + 1;
      continue;
    }
    --name;
    // No '>' after this name: no later opening tag can end either.
    if (tagEnd.next(nameEnd) < 0) break;
    if (closing[name].next(tagEnd.end()) < 0) {
      i = open + 1;
      continue;
    }
    out.append(text, copied, open - copied);
    copied = i = closing[name].end();
  }
  if (copied == 0) return;
  out.append(text, copied, length - copied);
  text = std::move(out);
}

// --- The other patterns, run by ICU ---------------------------------------------------------

// Whether a '<' is followed by one of the ASCII letters or by a character outside ASCII, which
// might fold to one of them: no tag of those names can start anywhere else.
bool mayHaveTag(const UnicodeString& text, std::u16string_view letters) {
  const int32_t length = text.length();
  for (int32_t i = text.indexOf(u'<'); i >= 0 && i + 1 < length; i = text.indexOf(u'<', i + 1)) {
    const char16_t next = text.charAt(i + 1);
    if (next >= 0x80 || letters.find(next) != std::u16string_view::npos) return true;
  }
  return false;
}

bool contains(const UnicodeString& text, std::u16string_view literal) {
  return text.indexOf(literal.data(), static_cast<int32_t>(literal.size()), 0) >= 0;
}

struct Replacement {
  const char* pattern;
  const char16_t* with;
  bool endsAtTagEnd;  // the pattern ends in "[^>]*>": no match ends after the last '>'
  // False when the text cannot hold a match; ICU's attempt at every '<' costs more than this look.
  bool (*mayMatch)(const UnicodeString& text);
};

constexpr std::array<Replacement, 6> replacements = {{
    {R"((?i)<!\[CDATA\[|\]\]>)", u"", false,
     [](const UnicodeString& text) { return contains(text, u"<![") || contains(text, u"]]>"); }},
    {R"((?i)<li[^>]*>)", u"\n\u2022 ", true, [](const UnicodeString& text) { return mayHaveTag(text, u"lL"); }},
    {R"((?i)<br\s*/?>)", u"\n", false, [](const UnicodeString& text) { return mayHaveTag(text, u"bB"); }},
    {R"((?i)</(p|li|ul|ol|h[1-6]|div)>)", u"\n", false,
     [](const UnicodeString& text) { return contains(text, u"</"); }},
    {R"((?i)<(p|h[1-6]|div)[^>]*>)", u"\n", true,
     [](const UnicodeString& text) { return mayHaveTag(text, u"pPhHdD"); }},
    {R"(<[^>]+>)", u"", true, [](const UnicodeString&) { return true; }},
}};

const icu::RegexPattern& compiled(std::size_t index) {
  static const auto patterns = [] {
    std::array<std::unique_ptr<icu::RegexPattern>, replacements.size()> all;
    for (std::size_t i = 0; i < replacements.size(); ++i) {
      UErrorCode status = U_ZERO_ERROR;
      UParseError parseError;
      all[i].reset(icu::RegexPattern::compile(UnicodeString::fromUTF8(replacements[i].pattern), 0, parseError, status));
      if (U_FAILURE(status)) std::abort();  // the patterns are constants: a failure is a build fault
    }
    return all;
  }();
  return *patterns[index];
}

void replaceAll(UnicodeString& text, std::size_t index) {
  const Replacement& r = replacements[index];
  int32_t length = r.endsAtTagEnd ? text.lastIndexOf(u'>') + 1 : text.length();
  if (length == 0 || !r.mayMatch(text)) return;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled(index).matcher(status));
  if (U_FAILURE(status)) return;
  const UnicodeString head(false, text.getBuffer(), length);  // read-only alias, no copy
  matcher->reset(head);
  if (!matcher->find()) return;  // most notes have nothing for most patterns: no copy then
  matcher->reset();
  // Replacement texts hold no '$' or '\\', so ICU copies them as they are.
  UnicodeString replaced = matcher->replaceAll(UnicodeString(r.with), status);
  if (U_FAILURE(status)) return;
  replaced.append(text, length, text.length() - length);
  text = std::move(replaced);
}

// --- Character references -------------------------------------------------------------------

constexpr std::array<std::pair<const char16_t*, const char16_t*>, 13> namedReferences = {{
    {u"&quot;", u"\""},
    {u"&apos;", u"'"},
    {u"&#39;", u"'"},
    {u"&lt;", u"<"},
    {u"&gt;", u">"},
    {u"&nbsp;", u" "},
    {u"&ndash;", u"\u2013"},
    {u"&mdash;", u"\u2014"},
    {u"&hellip;", u"\u2026"},
    {u"&rsquo;", u"\u2019"},
    {u"&lsquo;", u"\u2018"},
    {u"&rdquo;", u"\u201D"},
    {u"&ldquo;", u"\u201C"},
}};

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The value of the digits in the radix when every digit is valid and it fits in 32 bits.
std::optional<uint32_t> readNumber(const UnicodeString& text, int32_t begin, int32_t end, uint32_t radix) {
  uint64_t value = 0;
  for (int32_t i = begin; i < end; ++i) {
    int digit = hexValue(text.charAt(i));
    if (digit < 0 || static_cast<uint32_t>(digit) >= radix) return std::nullopt;
    value = value * radix + static_cast<uint32_t>(digit);
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// The matches of "&#(x?)([0-9A-Fa-f]+);", left to right, each replaced by its character when it
// names a Unicode scalar value (U+0000 included) and left as it is otherwise.
void decodeNumericReferences(UnicodeString& text) {
  UnicodeString out;
  int32_t copied = 0;
  const int32_t length = text.length();
  for (int32_t amp = text.indexOf(u"&#", 2, 0); amp >= 0; amp = text.indexOf(u"&#", 2, amp + 1)) {
    int32_t digits = amp + 2;
    bool hex = digits < length && text.charAt(digits) == u'x';
    if (hex) ++digits;
    int32_t end = digits;
    while (end < length && hexValue(text.charAt(end)) >= 0) ++end;
    if (end == digits || end >= length || text.charAt(end) != u';') continue;
    auto value = readNumber(text, digits, end, hex ? 16 : 10);
    out.append(text, copied, amp - copied);
    if (value && *value <= 0x10FFFF && (*value < 0xD800 || *value > 0xDFFF)) {
      out.append(static_cast<UChar32>(*value));
    } else {
      out.append(text, amp, end + 1 - amp);
    }
    copied = end + 1;
    amp = end;
  }
  if (copied == 0) return;
  out.append(text, copied, length - copied);
  text = std::move(out);
}

UnicodeString decodeEntitiesUTF16(UnicodeString text) {
  if (text.indexOf(u'&') < 0) return text;
  for (const auto& [reference, character] : namedReferences) {
    text.findAndReplace(UnicodeString(reference), UnicodeString(character));
  }
  decodeNumericReferences(text);
  text.findAndReplace(UnicodeString(u"&amp;"), UnicodeString(u"&"));
  return text;
}

// --- Lines ----------------------------------------------------------------------------------

// Runs of spaces, tabs and no-break spaces become one space.
std::string collapseBlanks(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  bool inRun = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    bool blank = line[i] == ' ' || line[i] == '\t';
    bool noBreak = line.compare(i, 2, "\xC2\xA0") == 0;
    if (blank || noBreak) {
      if (!inRun) out += ' ';
      inRun = true;
      if (noBreak) ++i;
    } else {
      out += line[i];
      inRun = false;
    }
  }
  return out;
}

std::string joinNonEmptyLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (true) {
    std::size_t newline = text.find('\n');
    std::string collapsed = collapseBlanks(text.substr(0, newline));
    std::string_view line = vx::text::trim(collapsed);
    if (!line.empty()) {
      if (!out.empty()) out += '\n';
      out += line;
    }
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  return out;
}

bool isHTMLFormat(const std::optional<std::string>& format) {
  if (!format) return true;
  UnicodeString lower = fromUTF8(*format);
  lower.toLower(icu::Locale::getRoot());
  return lower == UnicodeString(u"html");
}

}  // namespace

std::string decodeEntities(std::string_view text) { return toUTF8(decodeEntitiesUTF16(fromUTF8(text))); }

std::string plainNotes(const std::optional<std::string>& description, const std::optional<std::string>& format) {
  if (!description || description->empty()) return {};
  if (!isHTMLFormat(format)) return std::string(vx::text::trimWhitespaceAndNewlines(*description));
  UnicodeString text = fromUTF8(*description);
  replaceAll(text, 0);
  removeScriptAndStyle(text);
  for (std::size_t i = 1; i < replacements.size(); ++i) replaceAll(text, i);
  return joinNonEmptyLines(toUTF8(decodeEntitiesUTF16(std::move(text))));
}

}  // namespace updatebanner::UpdateBannerLogic
