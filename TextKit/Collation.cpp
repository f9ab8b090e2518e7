#include <unicode/coleitr.h>
#include <unicode/uchar.h>
#include <unicode/coll.h>
#include <unicode/tblcoll.h>
#include <unicode/ucol.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/usetiter.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <cstring>
#include <memory>
#include <vector>

#include "TextKit/ICUText.h"
#include "TextKit/Text.h"

namespace vx::text {
namespace {

// ICU's 64-bit collation element: primary (32 bits), secondary (16), case and tertiary (16).
using Element = std::uint64_t;

std::uint32_t primaryOf(Element e) { return static_cast<std::uint32_t>(e >> 32); }
std::uint32_t secondaryOf(Element e) { return static_cast<std::uint32_t>(e >> 16) & 0xFFFF; }
// Case bits take no part while case-first is off.
std::uint32_t tertiaryOf(Element e) { return static_cast<std::uint32_t>(e) & 0x3F3F; }

constexpr std::uint32_t commonWeight = 0x0500;

// The collation elements of every code point whose elements never depend on its neighbours, in
// the ranges that Latin text in the Windows and DOS code pages draws from. With these a text
// compares level by level as ICU would, without ICU. ASCII digits are left to the numeric runs.
class CollationTable {
 public:
  static const CollationTable& shared() {
    static const CollationTable table;
    return table;
  }

  // Where c's elements are, or false when c must take the ICU road.
  bool find(UChar32 c, const Element*& first, std::size_t& count) const {
    bool beginsContraction = false;
    return find(c, first, count, beginsContraction);
  }
  // The same, and whether c begins a contraction (see standsAlone).
  bool find(UChar32 c, const Element*& first, std::size_t& count, bool& beginsContraction) const {
    const Slot* slot = slotOf(c);
    if (slot == nullptr || !slot->fast) return false;
    first = elements_.data() + slot->offset;
    count = slot->count;
    beginsContraction = slot->followerCount != 0;
    return true;
  }

  // Whether c, which the table holds, collates as itself before `next` (negative: the text ends
  // there). A code point that begins a two-character contraction (l and "·", и and a breve) does
  // unless the second follows, or a combining mark that a contraction may reach past.
  bool standsAlone(UChar32 c, UChar32 next) const {
    const Slot* slot = slotOf(c);
    if (next == endOfText) return true;
    if (u_getCombiningClass(next) != 0) return false;
    const auto* first = followers_.data() + slot->followerOffset;
    return std::find(first, first + slot->followerCount, next) == first + slot->followerCount;
  }
  bool beginsContraction(UChar32 c) const {
    const Slot* slot = slotOf(c);
    return slot != nullptr && slot->followerCount != 0;
  }
  bool beginsContraction(std::uint8_t ascii) const { return low_[ascii].followerCount != 0; }
  static constexpr UChar32 endOfText = -1;

  bool usable() const { return usable_; }

  // An ASCII character's primaries, back to back, as a first-level key writes them.
  struct PrimaryBytes {
    bool fast = false;
    std::uint8_t length = 0;
    std::array<char, 32> bytes{};
  };
  const PrimaryBytes& asciiPrimaries(std::uint8_t c) const { return asciiPrimaries_[c]; }
  bool primariesPrefixFree() const { return primariesPrefixFree_; }
  // Every numeric run's first primary has this lead byte, which nothing else in the table has.
  std::uint32_t numericLead() const { return numericLead_; }

  static constexpr UChar32 lowEnd = 0x250;
  // Greek and Cyrillic, whose code pages old tables use.
  static constexpr UChar32 middleFirst = 0x370, middleEnd = 0x530;
  static constexpr UChar32 highFirst = 0x2000, highEnd = 0x2600;

 private:
  struct Slot {
    bool fast = false;
    std::uint16_t offset = 0;
    std::uint8_t count = 0;
    // The second characters of the two-character contractions this one begins.
    std::uint8_t followerCount = 0;
    std::uint16_t followerOffset = 0;
  };

  const Slot* slotOf(UChar32 c) const {
    if (c >= 0 && c < lowEnd) return &low_[static_cast<std::size_t>(c)];
    if (c >= middleFirst && c < middleEnd) return &middle_[static_cast<std::size_t>(c - middleFirst)];
    if (c >= highFirst && c < highEnd) return &high_[static_cast<std::size_t>(c - highFirst)];
    return nullptr;
  }

  CollationTable() {
    const auto* rules = dynamic_cast<const icu::RuleBasedCollator*>(&rootCollator());
    if (rules == nullptr) return;
    std::vector<Element> zero = elementsOf(*rules, icu::UnicodeString(u'0'));
    if (zero.size() != 1) return;
    numericLead_ = primaryOf(zero[0]) >> 24;
    // A code point inside a contraction or prefix rule collates with its neighbours. Of one of
    // two characters, the first stands alone wherever the second doesn't follow it (see
    // standsAlone), and so the second wherever the first doesn't come before it; in any longer
    // one, every code point is left to ICU.
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet contractions;
    ucol_getContractionsAndExpansions(rules->toUCollator(), contractions.toUSet(), nullptr, true, &status);
    if (U_FAILURE(status)) return;
    for (int32_t k = 0; k < contractions.getRangeCount(); ++k) {
      for (UChar32 c = contractions.getRangeStart(k); c <= contractions.getRangeEnd(k); ++c) contextual_.add(c);
    }
    std::map<UChar32, std::vector<UChar32>> followers;
    icu::UnicodeSetIterator strings(contractions);
    while (strings.next()) {
      if (!strings.isString()) continue;
      const icu::UnicodeString& string = strings.getString();
      std::vector<UChar32> codePoints;
      for (int32_t k = 0; k < string.length(); k += U16_LENGTH(string.char32At(k))) {
        codePoints.push_back(string.char32At(k));
      }
      if (codePoints.size() == 2) {
        followers[codePoints[0]].push_back(codePoints[1]);
      } else {
        for (UChar32 c : codePoints) contextual_.add(c);
      }
    }
    for (UChar32 c = 0; c < lowEnd; ++c) fill(*rules, c, low_[static_cast<std::size_t>(c)]);
    for (UChar32 c = middleFirst; c < middleEnd; ++c) {
      fill(*rules, c, middle_[static_cast<std::size_t>(c - middleFirst)]);
    }
    for (UChar32 c = highFirst; c < highEnd; ++c) fill(*rules, c, high_[static_cast<std::size_t>(c - highFirst)]);
    for (const auto& [c, seconds] : followers) {
      auto* slot = const_cast<Slot*>(slotOf(c));
      if (slot == nullptr || !slot->fast) continue;
      if (seconds.size() > 0xFF || followers_.size() > 0xFFFF) return;
      slot->followerOffset = static_cast<std::uint16_t>(followers_.size());
      slot->followerCount = static_cast<std::uint8_t>(seconds.size());
      followers_.insert(followers_.end(), seconds.begin(), seconds.end());
    }
    usable_ = elements_.size() < 0xFFFF;
    primariesPrefixFree_ = usable_ && prefixFree();
    for (UChar32 c = 0; c < 0x80; ++c) {
      const Slot& slot = low_[static_cast<std::size_t>(c)];
      PrimaryBytes& code = asciiPrimaries_[static_cast<std::size_t>(c)];
      // Among ASCII, a character is followed by ASCII alone: no combining mark.
      const auto* follower = followers_.data() + slot.followerOffset;
      code.fast = slot.fast && std::all_of(follower, follower + slot.followerCount, [](UChar32 f) { return f >= 0x80; });
      for (std::size_t k = 0; slot.fast && k < slot.count; ++k) {
        for (std::uint32_t p = primaryOf(elements_[slot.offset + k]); p != 0; p <<= 8) {
          code.bytes[code.length++] = static_cast<char>(p >> 24);
        }
      }
    }
  }

  // Primaries written as their bytes up to the trailing zeros keep their order in a run of
  // them only when no primary's bytes begin another's, and none holds a zero byte inside.
  bool prefixFree() const {
    std::vector<std::string> codes;
    for (Element e : elements_) {
      std::uint32_t p = primaryOf(e);
      if (p == 0) continue;
      std::string code;
      for (; p != 0; p <<= 8) code.push_back(static_cast<char>(p >> 24));
      if (code.find('\0') != std::string::npos) return false;
      codes.push_back(std::move(code));
    }
    codes.push_back(std::string(1, static_cast<char>(numericLead_)));
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    for (std::size_t i = 1; i < codes.size(); ++i) {
      if (codes[i].starts_with(codes[i - 1])) return false;
    }
    return numericLead_ != 0;
  }

  void fill(const icu::RuleBasedCollator& rules, UChar32 c, Slot& slot) {
    if ((c >= '0' && c <= '9') || U_IS_SURROGATE(c) || contextual_.contains(c)) return;
    std::vector<Element> list = elementsOf(rules, icu::UnicodeString(c));
    if (list.size() > 8) return;
    for (Element e : list) {
      // A primary-ignorable element with common weights could shift against a numeric run's
      // elements at the lower levels; a primary in the numeric lead byte could meet a number.
      if (primaryOf(e) >> 24 == numericLead_) return;
      if (primaryOf(e) == 0 && (secondaryOf(e) == commonWeight || secondaryOf(e) == 0)) {
        if (e != 0) return;
      }
      if (tertiaryOf(e) != 0 && secondaryOf(e) == 0) return;
    }
    list.erase(std::remove(list.begin(), list.end(), Element{0}), list.end());
    slot.fast = true;
    slot.offset = static_cast<std::uint16_t>(elements_.size());
    slot.count = static_cast<std::uint8_t>(list.size());
    elements_.insert(elements_.end(), list.begin(), list.end());
  }

  // Rebuilds the 64-bit elements from ICU's iterator, which hands them out as 32-bit halves.
  static std::vector<Element> elementsOf(const icu::RuleBasedCollator& rules, const icu::UnicodeString& s) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::CollationElementIterator> it(rules.createCollationElementIterator(s));
    std::vector<Element> list;
    for (int32_t half = it->next(status); half != icu::CollationElementIterator::NULLORDER && U_SUCCESS(status);
         half = it->next(status)) {
      auto h = static_cast<std::uint32_t>(half);
      bool continuation = (h & 0xC0) == 0xC0;
      if (continuation && !list.empty()) {
        Element& e = list.back();
        std::uint32_t p = primaryOf(e) | (h >> 16);
        std::uint32_t sec = secondaryOf(e) | ((h >> 8) & 0xFF);
        std::uint32_t ter = (static_cast<std::uint32_t>(e) & 0xFF00) | (h & 0x3F);
        e = (Element{p} << 32) | (Element{sec} << 16) | ter;
        continue;
      }
      std::uint32_t p = h & 0xFFFF0000;
      std::uint32_t sec = ((h >> 8) & 0xFF) << 8;
      std::uint32_t ter = (h & 0xFF) << 8;
      list.push_back((Element{p} << 32) | (Element{sec} << 16) | ter);
    }
    return list;
  }

  bool usable_ = false;
  bool primariesPrefixFree_ = false;
  std::uint32_t numericLead_ = 0;
  std::array<Slot, lowEnd> low_{};
  std::array<PrimaryBytes, 0x80> asciiPrimaries_{};
  std::array<Slot, middleEnd - middleFirst> middle_{};
  std::array<Slot, highEnd - highFirst> high_{};
  std::vector<Element> elements_;
  std::vector<UChar32> followers_;
  icu::UnicodeSet contextual_;
};

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The collation elements of one text from a starting byte, one at a time; a numeric run stands as
// one element whose primary is the numeric lead byte alone and whose lower weights are common.
class ElementCursor {
 public:
  enum class Step { element, end, notInTable };

  ElementCursor(std::string_view s, std::size_t start, const CollationTable& table)
      : p_(reinterpret_cast<const std::uint8_t*>(s.data())),
        i_(static_cast<std::int64_t>(start)),
        length_(static_cast<std::int64_t>(s.size())),
        table_(table),
        runElement_((Element{table.numericLead() << 24} << 32) | (Element{commonWeight} << 16) | commonWeight) {}

  Step next() {
    if (pending_ < count_) {
      element_ = elements_[pending_++];
      isRun_ = false;
      return Step::element;
    }
    if (i_ >= length_) return Step::end;
    if (isDigit(p_[i_])) return nextRun();
    UChar32 c;
    U8_NEXT(p_, i_, length_, c);
    bool beginsContraction = false;
    if (c < 0 || !table_.find(c, elements_, count_, beginsContraction)) return Step::notInTable;
    if (beginsContraction) {
      UChar32 after = CollationTable::endOfText;
      if (i_ < length_) {
        std::int64_t k = i_;
        U8_NEXT(p_, k, length_, after);
        if (after < 0) return Step::notInTable;
      }
      if (!table_.standsAlone(c, after)) return Step::notInTable;
    }
    pending_ = 0;
    return next();
  }

  Element element() const { return element_; }
  bool isRun() const { return isRun_; }
  // The run's digits without leading zeros ("0" for zero).
  std::string_view digits() const { return digits_; }

 private:
  Step nextRun() {
    std::int64_t start = i_;
    while (i_ < length_ && isDigit(p_[i_])) ++i_;
    // ICU cuts very long runs into pieces of its own; leave those to it. A digit of another
    // script right after would join the run, and no such digit is in the table.
    if (i_ - start > 200) return Step::notInTable;
    if (i_ < length_ && p_[i_] >= 0x80) {
      std::int64_t k = i_;
      UChar32 c;
      const Element* unused = nullptr;
      std::size_t n = 0;
      U8_NEXT(p_, k, length_, c);
      if (c < 0 || !table_.find(c, unused, n)) return Step::notInTable;
    }
    std::int64_t significant = start;
    while (significant < i_ - 1 && p_[significant] == '0') ++significant;
    digits_ =
        std::string_view(reinterpret_cast<const char*>(p_) + significant, static_cast<std::size_t>(i_ - significant));
    element_ = runElement_;
    isRun_ = true;
    return Step::element;
  }

  const std::uint8_t* p_;
  std::int64_t i_;
  std::int64_t length_;
  const CollationTable& table_;
  Element runElement_;
  const Element* elements_ = nullptr;
  std::size_t count_ = 0;
  std::size_t pending_ = 0;
  Element element_ = 0;
  bool isRun_ = false;
  std::string_view digits_;
};

std::uint32_t weightAt(Element e, int level) {
  return level == 1 ? primaryOf(e) : (level == 2 ? secondaryOf(e) : tertiaryOf(e));
}

int compareRuns(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

constexpr int notInTable = 2;

// Moves x to the next element that is not ignorable at this level.
ElementCursor::Step nextAtLevel(ElementCursor& x, int level) {
  for (;;) {
    ElementCursor::Step step = x.next();
    if (step != ElementCursor::Step::element || weightAt(x.element(), level) != 0) return step;
  }
}

// One level of ICU's comparison over the weights that are not ignorable at it; the text that
// runs out first is less. Gives notInTable when a code point needs ICU before the level is decided.
int compareLevel(std::string_view a, std::string_view b, std::size_t start, int level, const CollationTable& table) {
  using Step = ElementCursor::Step;
  ElementCursor x(a, start, table), y(b, start, table);
  for (;;) {
    Step sx = nextAtLevel(x, level), sy = nextAtLevel(y, level);
    if (sx == Step::notInTable || sy == Step::notInTable) return notInTable;
    if (sx == Step::end || sy == Step::end) return sx == sy ? 0 : (sx == Step::end ? -1 : 1);
    std::uint32_t wx = weightAt(x.element(), level), wy = weightAt(y.element(), level);
    if (wx != wy) return wx < wy ? -1 : 1;
    if (level == 1 && x.isRun() && y.isRun()) {
      if (int c = compareRuns(x.digits(), y.digits())) return c;
    }
  }
}

// Where the two texts stop sharing whole collation units: the first differing byte, moved back
// to the start of its code point and of any digit run it is in. Gives npos when the shared part
// holds a code point outside the table, whose elements might reach across the cut.
std::size_t sharedPrefix(std::string_view a, std::string_view b, const CollationTable& table) {
  std::size_t limit = std::min(a.size(), b.size());
  std::size_t m = 0;
  while (m < limit && a[m] == b[m]) ++m;
  auto continuation = [](std::string_view s, std::size_t i) {
    return i < s.size() && (static_cast<std::uint8_t>(s[i]) & 0xC0) == 0x80;
  };
  while (m > 0 && (continuation(a, m) || continuation(b, m))) --m;
  const auto* p = reinterpret_cast<const std::uint8_t*>(a.data());
  if (m > static_cast<std::size_t>(INT32_MAX)) return std::string_view::npos;
  // Nor through a digit run, nor after a character that may begin a contraction with the next.
  for (;;) {
    while (m > 0 && isDigit(p[m - 1])) --m;
    if (m == 0) break;
    if (p[m - 1] < 0x80) {
      if (!table.beginsContraction(p[m - 1])) break;
      --m;
      continue;
    }
    auto start = static_cast<std::int32_t>(m);
    UChar32 c;
    U8_PREV(p, 0, start, c);
    if (c < 0 || !table.beginsContraction(c)) break;
    m = static_cast<std::size_t>(start);
  }
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(m);) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    const Element* unused = nullptr;
    std::size_t n = 0;
    U8_NEXT(p, i, static_cast<std::int64_t>(m), c);
    if (c < 0 || !table.find(c, unused, n)) return std::string_view::npos;
  }
  return m;
}

int codePointOrder(std::string_view a, std::string_view b) {
  int c = a.compare(b);  // UTF-8 byte order is code point order
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

const icu::Collator& rootCollator() {
  static const icu::Collator* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    // Never the process default: under LANG=C ICU would sort all capitals first.
    icu::Collator* c = icu::Collator::createInstance(icu::Locale::getRoot(), status);
    c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    c->setAttribute(UCOL_STRENGTH, UCOL_TERTIARY, status);
    return c;
  }();
  return *instance;
}

int compareWithICU(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  std::string_view x = icuSized(a), y = icuSized(b);
  UCollationResult r = rootCollator().compareUTF8(icu::StringPiece(x.data(), static_cast<int32_t>(x.size())),
                                                  icu::StringPiece(y.data(), static_cast<int32_t>(y.size())), status);
  if (r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  return codePointOrder(a, b);
}

int compare(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  const CollationTable& table = CollationTable::shared();
  if (!table.usable()) return compareWithICU(a, b);
  std::size_t start = sharedPrefix(a, b, table);
  if (start == std::string_view::npos) return compareWithICU(a, b);
  // The code points read before a level is decided are all the table's, and none of them
  // reaches forward; so a later code point outside the table cannot change that level.
  for (int level = 1; level <= 3; ++level) {
    int c = compareLevel(a, b, start, level, table);
    if (c == notInTable) return compareWithICU(a, b);
    if (c != 0) return c;
  }
  return codePointOrder(a, b);
}

namespace {

// Runs compare by their count of significant digits, then digit by digit.
char* writeRun(std::uint32_t lead, std::string_view digits, char* to) {
  *to++ = static_cast<char>(lead);
  *to++ = static_cast<char>(digits.size());
  return std::copy(digits.begin(), digits.end(), to);
}

// The first-level key of an ASCII text, into to; null when a character needs the collator.
char* writeASCIIPrimaryKey(std::string_view s, const CollationTable& table, char* to) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    if (!isDigit(p[i])) {
      const CollationTable::PrimaryBytes& code = table.asciiPrimaries(p[i++]);
      if (!code.fast) return nullptr;
      // A fixed copy is a move, not a call: the buffer has room for 32 bytes a character.
      if (code.length <= 4) {
        std::memcpy(to, code.bytes.data(), 4);
      } else {
        std::memcpy(to, code.bytes.data(), code.bytes.size());
      }
      to += code.length;
      continue;
    }
    std::size_t start = i;
    while (i < n && isDigit(p[i])) ++i;
    if (i - start > 200) return nullptr;  // as the cursor leaves ICU's pieces to it
    while (start < i - 1 && p[start] == '0') ++start;
    to = writeRun(table.numericLead(), s.substr(start, i - start), to);
  }
  return to;
}

}  // namespace

bool appendPrimaryKey(std::string_view s, std::string& out) {
  const CollationTable& table = CollationTable::shared();
  // Past this a text is more likely a memo than a key, and rarely fully in the table.
  constexpr std::size_t longest = 4096;
  if (!table.primariesPrefixFree() || s.size() > longest) return false;
  if (isASCII(s)) {
    // No character writes more than 32 bytes, nor a run more than its digits and two.
    thread_local std::vector<char> buffer;
    if (buffer.size() < 32 * s.size() + 2) buffer.resize(32 * s.size() + 2);
    char* end = writeASCIIPrimaryKey(s, table, buffer.data());
    if (end == nullptr) return false;
    out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    return true;
  }
  const std::size_t start = out.size();
  ElementCursor x(s, 0, table);
  for (;;) {
    ElementCursor::Step step = nextAtLevel(x, 1);
    if (step == ElementCursor::Step::end) return true;
    if (step == ElementCursor::Step::notInTable) {
      out.resize(start);
      return false;
    }
    std::uint32_t p = primaryOf(x.element());
    if (x.isRun()) {
      char run[203];
      out.append(run, static_cast<std::size_t>(writeRun(p >> 24, x.digits(), run) - run));
      continue;
    }
    for (; p != 0; p <<= 8) out.push_back(static_cast<char>(p >> 24));
  }
}

void appendSortKey(std::string_view whole, std::string& out) {
  std::string_view s = icuSized(whole);
  // Ill-formed bytes key as U+FFFD, as compare() reads them.
  thread_local std::vector<UChar> units;
  if (units.size() < s.size() + 1) units.resize(s.size() + 1);
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &length, s.data(),
                       static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &status);
  const UCollator* collator = rootCollator().toUCollator();
  std::size_t used = out.size();
  auto capacity = static_cast<int32_t>(std::min<std::size_t>(s.size() * 4 + 16, std::size_t{1} << 16));
  out.resize(used + static_cast<std::size_t>(capacity));
  int32_t n = ucol_getSortKey(collator, units.data(), length, reinterpret_cast<uint8_t*>(out.data() + used), capacity);
  if (n > capacity) {
    out.resize(used + static_cast<std::size_t>(n));
    ucol_getSortKey(collator, units.data(), length, reinterpret_cast<uint8_t*>(out.data() + used), n);
  }
  // The key ends in its 0 byte, which no key holds inside: equal keys leave the order to the
  // code points that follow.
  out.resize(used + static_cast<std::size_t>(n));
  out.append(whole);
  // A long memo's buffer is not kept for the thread's life.
  if (units.size() > (std::size_t{1} << 20)) std::vector<UChar>().swap(units);
}

}  // namespace vx::text
