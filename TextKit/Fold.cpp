#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <cstring>
#include <vector>

#include "TextKit/ICUText.h"
#include "TextKit/Text.h"

namespace vx::text {
namespace {

bool isMark(UChar32 c) { return u_getCombiningClass(c) != 0 || u_charType(c) == U_NON_SPACING_MARK; }

// The folded form of each code point in the ranges the Windows and DOS code pages draw from.
// Folding such a code point never depends on its neighbours: none is a mark, none folds to
// something that composes with what follows, so a text of them folds code point by code point.
class FoldTable {
 public:
  static const FoldTable& shared() {
    static const FoldTable table;
    return table;
  }

  // The folded bytes of c, or an empty view when c must take the ICU road.
  std::string_view find(UChar32 c) const {
    const Entry* entry = nullptr;
    if (c >= lowFirst && c < lowEnd) {
      entry = &low_[static_cast<std::size_t>(c - lowFirst)];
    } else if (c >= highFirst && c < highEnd) {
      entry = &high_[static_cast<std::size_t>(c - highFirst)];
    }
    if (entry == nullptr || entry->length == 0) return {};
    return std::string_view(entry->bytes, entry->length);
  }

  static constexpr UChar32 lowFirst = 0x80, lowEnd = 0x530;       // Latin-1 to Cyrillic Supplement
  static constexpr UChar32 highFirst = 0x2000, highEnd = 0x2600;  // punctuation, symbols, box drawing

 private:
  struct Entry {
    std::uint8_t length = 0;
    char bytes[7] = {};
  };

  FoldTable() {
    fill(low_.data(), lowFirst, lowEnd);
    fill(high_.data(), highFirst, highEnd);
  }

  static void fill(Entry* entries, UChar32 first, UChar32 end) {
    std::string source, folded;
    for (UChar32 c = first; c < end; ++c) {
      if (isMark(c) || U_IS_SURROGATE(c)) continue;
      source.clear();
      folded.clear();
      icu::UnicodeString(c).toUTF8String(source);
      foldWithICU(source, folded);
      Entry& entry = entries[c - first];
      if (folded.empty() || folded.size() > sizeof entry.bytes) continue;
      entry.length = static_cast<std::uint8_t>(folded.size());
      folded.copy(entry.bytes, folded.size());
    }
  }

  std::array<Entry, lowEnd - lowFirst> low_;
  std::array<Entry, highEnd - highFirst> high_;
};

}  // namespace

void foldWithICU(std::string_view whole, std::string& out) {
  std::string_view s = icuSized(whole);
  UErrorCode status = U_ZERO_ERROR;
  static const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  static const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString folded =
      icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size()))).foldCase();
  icu::UnicodeString decomposed = nfd->normalize(folded, status);
  icu::UnicodeString kept;
  UChar32 base = -1;
  for (int32_t i = 0; i < decomposed.length();) {
    UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    bool mark = isMark(c);
    // Diacritics go from Latin, Greek and basic Cyrillic; marks of other scripts carry meaning.
    if (mark && base >= 0 && base < 0x510) continue;
    if (!mark) base = c;
    kept.append(c);
  }
  nfc->normalize(kept, status).toUTF8String(out);
}

namespace {

std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Lower-cases ASCII bytes in place, eight at a time: a byte gets 0x20 exactly when it lies in
// A–Z (sums that set the top bit of each byte from 'A' and from 'Z' + 1 tell).
template <typename Word>
void lowerWordAt(char* p) {
  constexpr Word ones = static_cast<Word>(0x0101010101010101ULL);
  Word w;
  std::memcpy(&w, p, sizeof w);
  Word upper = (w + ones * (0x80 - 'A')) & ~(w + ones * (0x80 - 'Z' - 1)) & (ones * 0x80);
  w |= upper >> 2;
  std::memcpy(p, &w, sizeof w);
}

// Lower-casing twice changes nothing, so the last word may overlap the one before.
void lowerASCII(char* p, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) lowerWordAt<std::uint64_t>(p + i);
    lowerWordAt<std::uint64_t>(p + n - 8);
  } else if (n >= 4) {
    lowerWordAt<std::uint32_t>(p);
    lowerWordAt<std::uint32_t>(p + n - 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] >= 'A' && p[i] <= 'Z') p[i] = static_cast<char>(p[i] + 32);
    }
  }
}

void appendLowerASCII(std::string_view s, std::string& out) {
  std::size_t at = out.size();
  out.append(s);
  lowerASCII(out.data() + at, s.size());
}

// foldAppend where every code point of s folds by itself, as those of the common code pages
// do; otherwise false with out as it was.
bool foldAppendEach(std::string_view s, std::string& out) {
  if (isASCII(s)) {
    appendLowerASCII(s, out);
    return true;
  }
  const std::size_t start = out.size();
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto length = static_cast<std::int64_t>(s.size());
  const FoldTable* table = nullptr;
  for (std::int64_t i = 0; i < length;) {
    std::int64_t run = i;
    while (run + 8 <= length && (load64(p + run) & 0x8080808080808080ULL) == 0) run += 8;
    while (run < length && p[run] < 0x80) ++run;
    if (run > i) {
      appendLowerASCII(s.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(run - i)), out);
      i = run;
      if (i == length) break;
    }
    if (table == nullptr) table = &FoldTable::shared();
    UChar32 c;
    U8_NEXT(p, i, length, c);
    std::string_view folded = c < 0 ? std::string_view() : table->find(c);
    if (folded.empty()) {
      out.resize(start);
      return false;
    }
    out.append(folded);
  }
  return true;
}

}  // namespace

bool foldASCIIInPlace(char* bytes, std::size_t size) {
  if (!isASCII(std::string_view(bytes, size))) return false;
  lowerASCII(bytes, size);
  return true;
}

void foldAppend(std::string_view s, std::string& out) {
  if (!foldAppendEach(s, out)) foldWithICU(s, out);
}

std::string fold(std::string_view s) {
  std::string out;
  foldAppend(s, out);
  return out;
}

}  // namespace vx::text
