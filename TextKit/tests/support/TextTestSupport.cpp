/*
 * Turns a code point into UTF-8 by way of ICU's UTF-16 string.
 */
#include "support/TextTestSupport.h"

#include <unicode/unistr.h>

namespace vx::text {

std::string utf8(UChar32 c) {
  std::string s;
  icu::UnicodeString(c).toUTF8String(s);
  return s;
}

}  // namespace vx::text
