/*
 * Cuts a text at its character boundaries once and serves the pieces by index. The property tests
 * look up the first code point alone, so accents that follow it change nothing.
 */
#include "AIKit/Characters.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "TextKit/Text.h"

namespace vx::ai::detail {

Characters::Characters(std::string_view text) : text_(text), bounds_(text::characterBoundaries(text)) {}

char32_t firstCodePoint(std::string_view character) {
  if (character.empty()) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(character.data());
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(p, i, static_cast<int32_t>(character.size()), c);
  // U8_NEXT gives a negative value for malformed UTF-8; U+FFFD replaces it, which is neither
  // letter, number nor white space.
  return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

bool isWhitespace(std::string_view character) {
  return u_isUWhiteSpace(static_cast<UChar32>(firstCodePoint(character)));
}

bool isLetter(std::string_view character) { return u_isalpha(static_cast<UChar32>(firstCodePoint(character))); }

bool isNumber(std::string_view character) {
  return u_getIntPropertyValue(static_cast<UChar32>(firstCodePoint(character)), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isUppercase(std::string_view character) { return u_isUUppercase(static_cast<UChar32>(firstCodePoint(character))); }

}  // namespace vx::ai::detail
