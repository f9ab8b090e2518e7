#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

#include "TextKit/ICUText.h"
#include "TextKit/Text.h"

namespace vx::text {
namespace {

// Below U+0300 every code point is a character of its own but CR LF, which is one: none of
// them extends, joins or prepends. Texts made only of these need no break iterator.
bool isSimple(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(s[i]);
    if (byte < 0x80) continue;
    // Lead bytes C2 to CB start U+0080 to U+02FF.
    if (byte < 0xC2 || byte > 0xCB || i + 1 >= s.size() || (static_cast<std::uint8_t>(s[i + 1]) & 0xC0) != 0x80) {
      return false;
    }
    ++i;
  }
  return true;
}

std::size_t simpleCharacterEnd(std::string_view s, std::size_t i) {
  if (static_cast<std::uint8_t>(s[i]) >= 0x80) return i + 2;
  return s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? i + 2 : i + 1;
}

// A character break iterator over s, one per thread, cloned from one built once: building one
// from the rules each time costs far more than the walk.
class Breaks {
 public:
  explicit Breaks(std::string_view whole) {
    std::string_view s = icuSized(whole);
    static const icu::BreakIterator* prototype = [] {
      UErrorCode status = U_ZERO_ERROR;
      return icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status);
    }();
    thread_local std::unique_ptr<icu::BreakIterator> iterator(prototype->clone());
    UErrorCode status = U_ZERO_ERROR;
    text_ = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    iterator_ = iterator.get();
    iterator_->setText(text_, status);
  }
  ~Breaks() {
    // The iterator lives on; it must not keep pointing at the text that ends here.
    UErrorCode status = U_ZERO_ERROR;
    static const char empty = 0;
    UText* none = utext_openUTF8(nullptr, &empty, 0, &status);
    iterator_->setText(none, status);
    utext_close(none);
    utext_close(text_);
  }
  Breaks(const Breaks&) = delete;
  Breaks& operator=(const Breaks&) = delete;

  // The next boundary after the current one, or -1 at the end.
  std::int64_t next() {
    int32_t p = iterator_->next();
    return p == icu::BreakIterator::DONE ? -1 : p;
  }

 private:
  UText* text_ = nullptr;
  icu::BreakIterator* iterator_ = nullptr;
};

}  // namespace

std::size_t characterCount(std::string_view s) {
  if (isSimple(s)) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i = simpleCharacterEnd(s, i)) ++n;
    return n;
  }
  Breaks breaks(s);
  std::size_t n = 0;
  while (breaks.next() >= 0) ++n;
  return n;
}

std::string_view characterPrefix(std::string_view s, std::size_t n) {
  if (isSimple(s)) {
    std::size_t end = 0;
    for (std::size_t k = 0; k < n && end < s.size(); ++k) end = simpleCharacterEnd(s, end);
    return s.substr(0, end);
  }
  Breaks breaks(s);
  std::size_t end = 0;
  for (std::size_t k = 0; k < n; ++k) {
    std::int64_t p = breaks.next();
    if (p < 0) break;
    end = static_cast<std::size_t>(p);
  }
  return s.substr(0, end);
}

std::vector<std::size_t> characterBoundaries(std::string_view s) {
  std::vector<std::size_t> bounds{0};
  if (s.empty()) return bounds;
  if (isSimple(s)) {
    for (std::size_t i = 0; i < s.size();) bounds.push_back(i = simpleCharacterEnd(s, i));
    return bounds;
  }
  Breaks breaks(s);
  for (std::int64_t p = breaks.next(); p >= 0; p = breaks.next()) bounds.push_back(static_cast<std::size_t>(p));
  if (bounds.back() != s.size()) bounds.push_back(s.size());
  return bounds;
}

}  // namespace vx::text
