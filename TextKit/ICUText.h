#pragma once
// The plain ICU roads of the text services. The fast roads in Fold.cpp and Collation.cpp must
// give exactly what these give; the tests hold them to it.

#include <unicode/coll.h>

#include <string>
#include <string_view>

namespace vx::text {

// Full case folding, NFD, marks after a base below U+0510 dropped, NFC.
void foldWithICU(std::string_view s, std::string& out);

// Root collator, numeric, tertiary; code points break ties.
int compareWithICU(std::string_view a, std::string_view b);

// ICU counts in 32-bit lengths: a longer text is cut to its first 2^31 - 2 bytes, at the start of
// a code point, before it reaches ICU.
std::string_view icuSized(std::string_view s);

// The shared root collator (numeric, tertiary); const use is thread-safe.
const icu::Collator& rootCollator();

}  // namespace vx::text
