/*
 * Prepares cell and search text for matching and finds plain substrings in it. Cell text comes out
 * through coreText, or a whole row at a time through appendRowText, while trimFold and foldedWords
 * bring text into folded form. The searches, findBytes and containsAll, compare raw bytes, so both
 * sides have to be folded beforehand if case is not to matter.
 */
#include "VellumrixKit/Query/QueryText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "TextKit/Text.h"

namespace vx::query {

// Text and number cells hold their own text, so nothing is copied; other kinds are written into
// scratch. The view lasts only until the cell or scratch changes.
std::string_view coreText(const CellValue& cell, std::string& scratch) {
  if (cell.kind() == CellValue::Kind::text || cell.kind() == CellValue::Kind::number) return cell.string();
  scratch.clear();
  cell.appendText(scratch);
  return scratch;
}

void trimFoldInto(std::string_view text, std::string& out) {
  out.clear();
  text::foldAppend(text::trim(text), out);
}

std::string trimFold(std::string_view text) {
  std::string out;
  trimFoldInto(text, out);
  return out;
}

std::vector<std::string> foldedWords(std::string_view text) {
  std::vector<std::string> words;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  auto length = static_cast<int32_t>(text.size());
  int32_t wordStart = -1;
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, length, c);
    // U8_NEXT has already moved i past the character, and gives a negative c for broken UTF-8, so
    // such bytes count as part of a word.
    bool space = c >= 0 && u_isUWhiteSpace(c);
    if (space && wordStart >= 0) {
      words.push_back(text::fold(text.substr(wordStart, start - wordStart)));
      wordStart = -1;
    } else if (!space && wordStart < 0) {
      wordStart = start;
    }
  }
  if (wordStart >= 0) words.push_back(text::fold(text.substr(wordStart)));
  return words;
}

namespace {

#if defined(__x86_64__)
// Compares the needle's first and last bytes against 32 places at once and checks the rest
// only where both agree: several times faster than memmem over a large index.
__attribute__((target("avx2"))) const char* findAVX2(const char* text, std::size_t length, const char* needle,
                                                     std::size_t k) {
  const __m256i first = _mm256_set1_epi8(needle[0]);
  const __m256i last = _mm256_set1_epi8(needle[k - 1]);
  std::size_t i = 0;
  // Both loads must stay inside the text, and the second ends at i + k - 1 + 32. With length 100
  // and k 5 the loop runs at 0, 32 and 64, and memmem gets the last 4 bytes.
  for (; i + k - 1 + 32 <= length; i += 32) {
    __m256i atFirst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
    __m256i atLast = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + k - 1));
    auto mask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(first, atFirst), _mm256_cmpeq_epi8(last, atLast))));
    while (mask != 0) {
      // The lowest set bit is the earliest place, so the leftmost match wins. k is at least 2, as
      // findBytes handles shorter needles; with 1, k - 2 would wrap round.
      unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      if (std::memcmp(text + i + bit + 1, needle + 1, k - 2) == 0) return text + i + bit;
      mask &= mask - 1;
    }
  }
  return static_cast<const char*>(memmem(text + i, length - i, needle, k));
}

const bool hasAVX2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

const char* findBytes(std::string_view text, std::string_view needle) {
  if (needle.empty()) return text.data();
  if (needle.size() > text.size()) return nullptr;
  if (needle.size() == 1) return static_cast<const char*>(std::memchr(text.data(), needle[0], text.size()));
  if (text.size() < 64) {
    // A cell's text: a plain loop beats setting up a library search.
    const char* last = text.data() + (text.size() - needle.size());
    // First and last bytes before the rest, which a two-byte needle never needs.
    const std::size_t k = needle.size();
    for (const char* p = text.data(); p <= last; ++p) {
      if (p[0] == needle[0] && p[k - 1] == needle[k - 1] &&
          (k <= 2 || std::memcmp(p + 1, needle.data() + 1, k - 2) == 0)) {
        return p;
      }
    }
    return nullptr;
  }
#if defined(__x86_64__)
  if (hasAVX2) return findAVX2(text.data(), text.size(), needle.data(), needle.size());
#endif
  return static_cast<const char*>(memmem(text.data(), text.size(), needle.data(), needle.size()));
}

bool containsAll(std::string_view text, const std::vector<std::string>& words) {
  for (const auto& word : words) {
    if (!word.empty() && !findBytes(text, word)) return false;
  }
  return true;
}

// Adds to out without clearing it, so the caller empties it between rows if it wants one row at a
// time; cell is just a reusable buffer.
void appendRowText(const RecordTable& table, std::int64_t row, std::int64_t columnCount, CellValue& cell,
                   std::string& out) {
  for (std::int64_t column = 0; column < columnCount; ++column) {
    if (column > 0) out.push_back('\x1F');
    table.cellInto(row, column, cell);
    cell.appendText(out);
  }
}

}  // namespace vx::query
