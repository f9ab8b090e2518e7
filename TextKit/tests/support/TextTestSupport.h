#pragma once

#include <unicode/umachine.h>

#include <string>

namespace vx::text {

// The UTF-8 bytes of one code point.
std::string utf8(UChar32 c);

}  // namespace vx::text
