#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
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

void foldAppend(std::string_view s, std::string& out) {
  const std::size_t start = out.size();
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto length = static_cast<std::int64_t>(s.size());
  const FoldTable* table = nullptr;
  for (std::int64_t i = 0; i < length;) {
    std::uint8_t byte = p[i];
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte));
      ++i;
      continue;
    }
    if (table == nullptr) table = &FoldTable::shared();
    UChar32 c;
    U8_NEXT(p, i, length, c);
    std::string_view folded = c < 0 ? std::string_view() : table->find(c);
    if (folded.empty()) {
      out.resize(start);
      foldWithICU(s, out);
      return;
    }
    out.append(folded);
  }
}

std::string fold(std::string_view s) {
  std::string out;
  foldAppend(s, out);
  return out;
}

}  // namespace vx::text
