#pragma once
// Text services shared by the core, the language-model layer and the application model.
// All text is UTF-8. Nothing here depends on the process locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::text {

// Strips space separators (Unicode Zs) and TAB from both ends; line breaks stay.
std::string_view trim(std::string_view s);
// Strips space separators, TAB and line ends (U+000A–U+000D, U+0085, U+2028, U+2029).
std::string_view trimWhitespaceAndNewlines(std::string_view s);

// Case- and diacritic-insensitive form without locale (ß → ss, É → e).
std::string fold(std::string_view s);
// Appends the folded form of s to out; for hot loops that reuse one buffer.
void foldAppend(std::string_view s, std::string& out);
// Folds the bytes in place when all are ASCII (as foldAppend would fold them); otherwise false,
// leaving them as they were.
bool foldASCIIInPlace(char* bytes, std::size_t size);

// The localized standard comparison: root collation, numbers by value, tertiary strength,
// code points deciding ties. Negative, zero or positive.
int compare(std::string_view a, std::string_view b);
// Appends bytes whose memcmp order is exactly the order of compare().
void appendSortKey(std::string_view s, std::string& out);
// Appends bytes whose memcmp order is the first level of compare() alone (letters and numbers,
// not accents or case) and gives true; made without the collator, many times faster than
// appendSortKey. False, appending nothing, when a code point of s needs the collator itself.
bool appendPrimaryKey(std::string_view s, std::string& out);

// User-perceived characters (grapheme clusters); CR LF counts as one.
std::size_t characterCount(std::string_view s);
// The first n user-perceived characters of s.
std::string_view characterPrefix(std::string_view s, std::size_t n);
// Byte offsets where each user-perceived character starts, followed by s.size().
std::vector<std::size_t> characterBoundaries(std::string_view s);

bool isValidUTF8(std::string_view bytes);
// Whether every byte is below 0x80; looks at eight bytes at a time.
bool isASCII(std::string_view bytes);
// Bytes to UTF-8, one U+FFFD for each maximal ill-formed subpart.
std::string decodeUTF8(std::string_view bytes);
void decodeUTF8Append(std::string_view bytes, std::string& out);

// Locale-free numbers. Shortest text that reads back as the same double ("1e+30", "0.1").
std::string formatShortest(double value);
// Fixed notation with the given number of decimals.
std::string formatFixed(double value, int decimals);
// A plain decimal: optional sign, digits with an optional point and fraction (at least one
// digit), optional exponent. No blanks, no "inf"/"nan", no hex. Out of range keeps its value
// (1e-400 is 0, 1e999 is infinite).
std::optional<double> parseDecimal(std::string_view s);
// Optional sign and decimal digits that fit in 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view s);

}  // namespace vx::text
