/*
 * Finds the code page of a table's bytes and turns those bytes into UTF-8. A page comes from the
 * text of a .cpg file, from a language driver byte, or from guess, which decodes a sample with
 * three candidate pages and keeps the one latinScore rates highest. Decoding runs through
 * decodeAppend, which tries the cheapest way first: plain ASCII or UTF-8, then a single-byte
 * table, then whole-buffer conversion, and last byte by byte. The converters come from the
 * codepage namespace, which builds each page's converter once and shares it.
 */
#include "VellumrixKit/Table/CodePage.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "TextKit/Text.h"
#include "VellumrixKit/Table/CodePageConverters.h"

namespace vx {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Bit 7 survives the OR if a single byte has it: 0x41 | 0xE9 is 0xE9, so not ASCII. Empty input
// counts as ASCII.
bool isASCII(std::string_view bytes) {
  std::uint8_t any = 0;
  for (char ch : bytes) any |= static_cast<std::uint8_t>(ch);
  return any < 0x80;
}

// The byte-by-byte road for bytes the whole-buffer conversion rejected; a lead byte first tries
// itself with its follower so that a damaged pair costs one character, not the rest of the text.
void decodeByteByByte(const codepage::Converter& converter, bool doubleByte, std::string_view bytes, std::string& out) {
  for (std::size_t i = 0; i < bytes.size();) {
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    // A failed convert puts out back to its old length, so a rejected pair leaves nothing behind
    // before the lead byte is tried alone. On page 932 the bytes 0x81 0x20 give U+FFFD and then a
    // space, since only one byte is skipped.
    if (doubleByte && i + 1 < bytes.size() && converter.convert(bytes.substr(i, 2), out)) {
      i += 2;
      continue;
    }
    if (!converter.convert(bytes.substr(i, 1), out)) out.append(replacementCharacter);
    ++i;
  }
}

// The 16-bit page holds the table's largest number, 10029, but would not hold 65001.
struct LanguageDriver {
  std::uint8_t byte;
  std::int16_t page;
};

// Sorted by byte for a binary search.
constexpr auto languageDrivers = [] {
  // The size must match the number of entries. A larger one would leave zeroed entries, and byte
  // 0x00 would then be found with page 0.
  std::array<LanguageDriver, 67> table = {{
      {0x01, 437},   {0x09, 437},   {0x0B, 437},   {0x0D, 437},   {0x0F, 437},  {0x11, 437},  {0x15, 437},
      {0x18, 437},   {0x19, 437},   {0x1B, 437},   {0x02, 850},   {0x0A, 850},  {0x0E, 850},  {0x10, 850},
      {0x12, 850},   {0x14, 850},   {0x16, 850},   {0x1A, 850},   {0x1D, 850},  {0x25, 850},  {0x37, 850},
      {0x1F, 852},   {0x22, 852},   {0x23, 852},   {0x40, 852},   {0x64, 852},  {0x87, 852},  {0x6B, 857},
      {0x88, 857},   {0x24, 860},   {0x67, 861},   {0x1C, 863},   {0x6C, 863},  {0x08, 865},  {0x17, 865},
      {0x66, 865},   {0x26, 866},   {0x65, 866},   {0x69, 620},   {0x6A, 737},  {0x86, 737},  {0x68, 895},
      {0x50, 874},   {0x7C, 874},   {0x13, 932},   {0x7B, 932},   {0x4D, 936},  {0x7A, 936},  {0x4E, 949},
      {0x79, 949},   {0x4F, 950},   {0x78, 950},   {0xC8, 1250},  {0xC9, 1251}, {0x03, 1252}, {0x57, 1252},
      {0x58, 1252},  {0x59, 1252},  {0xCB, 1253},  {0xCA, 1254},  {0x7D, 1255}, {0x7E, 1256}, {0xCC, 1257},
      {0x04, 10000}, {0x98, 10006}, {0x96, 10007}, {0x97, 10029},
  }};
  // The entries are written grouped by page; this puts them in byte order at compile time, as the
  // lower_bound in fromLanguageDriver needs.
  std::sort(table.begin(), table.end(), [](auto a, auto b) { return a.byte < b.byte; });
  return table;
}();

struct PageName {
  std::int64_t number;
  const char* name;
};

// Searched from the front by name(), so the order is free. Having a name does not mean a page can
// be decoded: 620 and 895 have no converter.
constexpr PageName pageNames[] = {
    {437, "DOS United States (437)"},
    {620, "DOS Polish Mazovia (620)"},
    {737, "DOS Greek (737)"},
    {850, "DOS Western Europe (850)"},
    {852, "DOS Central Europe (852)"},
    {857, "DOS Turkish (857)"},
    {860, "DOS Portuguese (860)"},
    {861, "DOS Icelandic (861)"},
    {863, "DOS French Canada (863)"},
    {865, "DOS Nordic (865)"},
    {866, "DOS Russian (866)"},
    {874, "Thai (874)"},
    {895, "DOS Czech Kamenick\u00FD (895)"},
    {932, "Japanese Shift-JIS (932)"},
    {936, "Chinese Simplified GBK (936)"},
    {949, "Korean (949)"},
    {950, "Chinese Traditional Big5 (950)"},
    {1250, "Windows Central Europe (1250)"},
    {1251, "Windows Cyrillic (1251)"},
    {1252, "Windows Western (1252)"},
    {1253, "Windows Greek (1253)"},
    {1254, "Windows Turkish (1254)"},
    {1255, "Windows Hebrew (1255)"},
    {1256, "Windows Arabic (1256)"},
    {1257, "Windows Baltic (1257)"},
    {1258, "Windows Vietnamese (1258)"},
    {10000, "Mac Roman (10000)"},
    {10006, "Mac Greek (10006)"},
    {10007, "Mac Cyrillic (10007)"},
    {10029, "Mac Central Europe (10029)"},
    {65001, "Unicode UTF-8"},
};

// A .cpg text's number: every numeric character kept in order; digits of other scripts (and
// other numeric characters) make it unreadable as a decimal integer.
std::optional<std::int64_t> cpgDigits(const icu::UnicodeString& text) {
  std::string digits;
  for (int32_t i = 0; i < text.length();) {
    UChar32 c = text.char32At(i);
    // A character outside the BMP takes two UTF-16 units, and both must be stepped over.
    i += U16_LENGTH(c);
    if ((U_GET_GC_MASK(c) & U_GC_N_MASK) == 0) continue;
    if (c < '0' || c > '9') return std::nullopt;
    digits.push_back(static_cast<char>(c));
  }
  if (digits.empty()) return std::nullopt;
  return text::parseInteger(digits);
}

}  // namespace

// Only looks the name up. isAvailable() goes further and opens the converter, so a page can have a
// name here and still be unavailable.
std::optional<std::string> CodePage::converterName() const {
  const char* name = codepage::converterName(number);
  if (name == nullptr) return std::nullopt;
  return std::string(name);
}

bool CodePage::isAvailable() const { return codepage::converter(number) != nullptr; }

std::string CodePage::decode(std::string_view bytes) const {
  std::string out;
  decodeAppend(bytes, out);
  return out;
}

// Appends to out and leaves what it already holds. A page without a converter is read as Windows
// Western, and as UTF-8 if even that one cannot be opened.
void CodePage::decodeAppend(std::string_view bytes, std::string& out) const {
  if (number == utf8 || isASCII(bytes)) {
    text::decodeUTF8Append(bytes, out);
    return;
  }
  const codepage::Converter* converter = codepage::converter(number);
  std::int64_t page = number;
  if (converter == nullptr) {
    // page follows the converter in use, so that the double-byte test at the end fits the fallback
    // and not the page asked for.
    page = windowsWestern;
    converter = codepage::converter(windowsWestern);
  }
  if (converter == nullptr) {
    text::decodeUTF8Append(bytes, out);
    return;
  }
  // Takes all input of a single-byte page, with U+FFFD for undefined bytes; what follows is for
  // multi-byte converters.
  if (converter->decodeSingleBytes(bytes, out)) return;
  std::size_t mark = out.size();
  if (converter->convert(bytes, out)) return;
  out.resize(mark);
  decodeByteByByte(*converter, CodePage{page}.isDoubleByte(), bytes, out);
}

std::optional<CodePage> CodePage::fromCPGText(std::string_view text) {
  std::string_view trimmed = text::trimWhitespaceAndNewlines(text);
  if (trimmed.empty()) return std::nullopt;
  // Invalid bytes are repaired first: a .cpg file is outside input of any shape.
  std::string repaired = text::decodeUTF8(trimmed);
  icu::UnicodeString upper = icu::UnicodeString::fromUTF8(repaired);
  // The root locale keeps the result independent of the user's: Turkish rules would turn the i of
  // "ansi" into a dotted capital, and the names below would not match.
  upper.toUpper(icu::Locale::getRoot());
  std::string word;
  upper.toUTF8String(word);
  // Names go before digits, because their digits mislead: "UTF-8" would yield 8 and "ISO-8859-1"
  // 88591, both outside the range accepted below.
  if (word == "UTF-8" || word == "UTF8" || word == "65001") return CodePage{utf8};
  if (word == "OEM") return CodePage{dosUnitedStates};
  if (word == "ANSI" || word == "LATIN1" || word == "ISO-8859-1" || word == "ISO88591") return CodePage{windowsWestern};
  std::optional<std::int64_t> n = cpgDigits(upper);
  if (!n || *n < 437 || *n > utf8) return std::nullopt;
  CodePage page{*n};
  // "CP1252" arrives here as 1252 and passes, while 620 is refused for lack of a converter. UTF-8
  // is exempt, as decodeAppend needs no converter for it.
  if (*n != utf8 && !page.isAvailable()) return std::nullopt;
  return page;
}

// A byte not in the table gives none. Unlike fromCPGText, this does not ask for a converter: 0x69
// gives page 620, which decodeAppend then reads as Windows Western.
std::optional<CodePage> CodePage::fromLanguageDriver(std::uint8_t byte) {
  auto it = std::lower_bound(languageDrivers.begin(), languageDrivers.end(), byte,
                             [](const LanguageDriver& d, std::uint8_t b) { return d.byte < b; });
  if (it == languageDrivers.end() || it->byte != byte) return std::nullopt;
  return CodePage{it->page};
}

CodePage CodePage::guess(std::string_view sample, bool preferDOS) {
  if (isASCII(sample)) return CodePage{preferDOS ? dosUnitedStates : windowsWestern};
  // Step one already found a byte of 0x80 or above, so valid UTF-8 holds a character above U+007F.
  if (text::isValidUTF8(sample)) return CodePage{utf8};
  // The order settles ties, as a later page must score strictly higher. For "caf" and 0xE9, pages
  // 1252 and 850 both score 2 (é and Ú) and 437 scores -3 (Θ), so the result is 1252, or 850 with
  // preferDOS.
  const std::array<std::int64_t, 3> candidates =
      preferDOS ? std::array<std::int64_t, 3>{437, 850, 1252} : std::array<std::int64_t, 3>{1252, 850, 437};
  CodePage best{candidates[0]};
  std::int64_t bestScore = 0;
  std::string decoded;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    CodePage page{candidates[i]};
    decoded.clear();
    page.decodeAppend(sample, decoded);
    std::int64_t score = latinScore(decoded);
    // The first candidate is taken whatever its score, so a negative one still sets the mark to
    // beat.
    if (i == 0 || score > bestScore) {
      best = page;
      bestScore = score;
    }
  }
  return best;
}

// Rates how much decoded text looks like Latin-script prose. An accented letter earns 1, and 1
// more beside another letter; other characters from U+0080 up, such as box lines and U+FFFD, cost
// 3; ASCII counts nothing. "café" scores 2, while a box line followed by é scores -3 + 1 = -2.
std::int64_t CodePage::latinScore(std::string_view decoded) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(decoded.data());
  const auto length = static_cast<int32_t>(decoded.size());
  auto isLetter = [](UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC); };
  std::int64_t score = 0;
  // -1 stands for no character before the start or after the end. The macro gives U+FFFD for
  // damaged bytes and never a negative value, so the loop stops only at the end.
  UChar32 previous = -1;
  int32_t i = 0;
  UChar32 current = -1;
  if (i < length) U8_NEXT_OR_FFFD(p, i, length, current);
  while (current >= 0) {
    UChar32 next = -1;
    if (i < length) U8_NEXT_OR_FFFD(p, i, length, next);
    if (current >= 0xC0 && current <= 0x24F && current != 0xD7 && current != 0xF7) {
      score += 1;
      if (isLetter(previous) || isLetter(next)) score += 1;
    } else if (current >= 0x80) {
      score -= 3;
    }
    previous = current;
    current = next;
  }
  return score;
}

// Built once on first use, so the reference stays valid for callers. Some pages that decode are
// not offered, such as 1258 and 10006.
const std::vector<CodePage>& CodePage::all() {
  static const std::vector<CodePage> pages = [] {
    std::vector<CodePage> list;
    for (std::int64_t n : {1252, 437,  850, 65001, 1250, 852, 1251, 866, 1253, 737, 1254, 857,  1257,
                           1255, 1256, 865, 861,   860,  863, 874,  932, 936,  949, 950,  10000}) {
      list.push_back(CodePage{n});
    }
    return list;
  }();
  return pages;
}

// Pages without an entry get a plain number: 28592, which a .cpg text can select, becomes "Code
// page 28592".
std::string CodePage::name() const {
  for (const PageName& entry : pageNames) {
    if (entry.number == number) return entry.name;
  }
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return "Code page " + std::string(digits, end);
}

}  // namespace vx

std::size_t std::hash<vx::CodePage>::operator()(const vx::CodePage& page) const noexcept {
  return std::hash<std::int64_t>()(page.number);
}
