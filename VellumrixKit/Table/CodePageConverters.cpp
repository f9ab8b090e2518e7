#include "VellumrixKit/Table/CodePageConverters.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vx::codepage {
namespace {

struct Mapping {
  std::int64_t number;
  const char* icuName;
};

// ICU opens none of the "cpNNNN" names and takes ibm-874 for a different table than Windows,
// so every page is named explicitly. Sorted by number.
constexpr Mapping mappings[] = {
    {437, "ibm-437"},         {737, "ibm-737"},          {775, "ibm-775"},
    {850, "ibm-850"},         {852, "ibm-852"},          {855, "ibm-855"},
    {857, "ibm-857"},         {860, "ibm-860"},          {861, "ibm-861"},
    {862, "ibm-862"},         {863, "ibm-863"},          {864, "ibm-864"},
    {865, "ibm-865"},         {866, "ibm-866"},          {869, "ibm-869"},
    {874, "windows-874"},     {932, "windows-932"},      {936, "windows-936"},
    {949, "windows-949"},     {950, "windows-950"},      {1250, "windows-1250"},
    {1251, "windows-1251"},   {1252, "windows-1252"},    {1253, "windows-1253"},
    {1254, "windows-1254"},   {1255, "windows-1255"},    {1256, "windows-1256"},
    {1257, "windows-1257"},   {1258, "windows-1258"},    {10000, "macintosh"},
    {10006, "x-mac-greek"},   {10007, "x-mac-cyrillic"}, {10029, "x-mac-centraleurroman"},
    {10081, "x-mac-turkish"}, {20127, "US-ASCII"},       {20866, "KOI8-R"},
    {21866, "KOI8-U"},        {28591, "ISO-8859-1"},     {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},    {28594, "ISO-8859-4"},     {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},    {28597, "ISO-8859-7"},     {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},    {28603, "ISO-8859-13"},    {28605, "ISO-8859-15"},
    {65001, "UTF-8"},
};
constexpr std::size_t mappingCount = std::size(mappings);

std::ptrdiff_t mappingIndex(std::int64_t number) {
  const Mapping* end = mappings + mappingCount;
  const Mapping* it =
      std::lower_bound(mappings, end, number, [](const Mapping& m, std::int64_t n) { return m.number < n; });
  if (it == end || it->number != number) return -1;
  return it - mappings;
}

bool isWindowsPage(std::int64_t number) { return number == 874 || (number >= 1250 && number <= 1258); }

struct WindowsByte {
  std::int64_t page;
  std::uint8_t byte;
  char32_t character;  // U+FFFD: a byte the Windows page leaves undefined
};

// Where ICU's table (IBM's, for the DOS pages) reads a byte otherwise than Windows and the other
// readers do. Sorted by page.
constexpr WindowsByte windowsBytes[] = {
    {437, 0xE6, U'\u00B5'},  // micro sign, not Greek mu: what a user types to search "µg"
    {852, 0xAA, U'\u00AC'},  {860, 0xE6, U'\u00B5'}, {861, 0xE6, U'\u00B5'}, {862, 0xE6, U'\u00B5'},
    {863, 0xE6, U'\u00B5'},  {864, 0x9F, U'\uFFFD'}, {864, 0xD7, U'\uFEC1'}, {864, 0xD8, U'\uFEC5'},
    {864, 0xF1, U'\u0651'},  {865, 0xE6, U'\u00B5'}, {869, 0x88, U'\u00B7'}, {869, 0xEF, U'\u0384'},
    {1253, 0xAA, U'\uFFFD'},
};

std::optional<char32_t> windowsCharacter(std::int64_t page, std::uint8_t byte) {
  for (const WindowsByte& w : windowsBytes) {
    if (w.page == page && w.byte == byte) return w.character;
  }
  return std::nullopt;
}

// ICU maps the bytes a Windows page leaves undefined to C1 controls or private-use characters,
// which no Windows page defines and which show as nothing at all.
bool standsForUndefinedWindowsByte(std::string_view utf8) {
  UChar32 c = 0;
  int32_t i = 0;
  U8_NEXT(utf8.data(), i, static_cast<int32_t>(utf8.size()), c);
  if (static_cast<std::size_t>(i) != utf8.size()) return false;
  return (c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF);
}

UConverter* openStrict(const char* icuName) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(icuName, &status);
  if (U_FAILURE(status) || cnv == nullptr) return nullptr;
  // ICU's default substitutes U+001A; stopping lets the caller's own fallback decide.
  ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) {
    ucnv_close(cnv);
    return nullptr;
  }
  return cnv;
}

// A converter carries conversion state, so each thread keeps its own per page.
class ThreadConverters {
 public:
  ~ThreadConverters() {
    for (auto& entry : entries_) ucnv_close(entry.second);
  }
  UConverter* get(const Converter* owner, const char* icuName) {
    for (auto& entry : entries_) {
      if (entry.first == owner) return entry.second;
    }
    UConverter* cnv = openStrict(icuName);
    if (cnv != nullptr) entries_.emplace_back(owner, cnv);
    return cnv;
  }

 private:
  std::vector<std::pair<const Converter*, UConverter*>> entries_;
};

// Reused output buffers of the thread's conversions.
struct ConversionBuffers {
  std::vector<UChar> units;
  std::vector<int32_t> offsets;
};

void appendUTF16(const UChar* units, int32_t count, std::string& out) {
  for (int32_t i = 0; i < count;) {
    UChar32 c;
    U16_NEXT(units, i, count, c);
    if (U_IS_SURROGATE(c)) c = 0xFFFD;
    char buffer[4];
    int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, c);
    out.append(buffer, static_cast<std::size_t>(length));
  }
}

}  // namespace

const char* converterName(std::int64_t number) {
  std::ptrdiff_t i = mappingIndex(number);
  return i < 0 ? nullptr : mappings[i].icuName;
}

Converter::Converter(std::int64_t number, const char* icuName) : number_(number), icuName_(icuName) {
  UConverter* probe = openStrict(icuName);
  if (probe == nullptr) return;
  opened_ = true;
  singleByte_ = ucnv_getMaxCharSize(probe) == 1;
  ucnv_close(probe);
  if (singleByte_) buildSingleByteTable();
}

void Converter::buildSingleByteTable() {
  for (int b = 0; b < 256; ++b) {
    Glyph& glyph = table_[static_cast<std::size_t>(b)];
    std::string text;
    auto byte = static_cast<std::uint8_t>(b);
    // ICU's DOS tables swap 0x1A, 0x1C and 0x7F; every single-byte page keeps ASCII as it is.
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
    } else if (auto character = windowsCharacter(number_, byte)) {
      char buffer[4];
      int32_t length = 0;
      U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(*character));
      text.assign(buffer, static_cast<std::size_t>(length));
    } else if (!convert(std::string_view(reinterpret_cast<const char*>(&byte), 1), text) || text.size() > 4 ||
               (isWindowsPage(number_) && standsForUndefinedWindowsByte(text))) {
      text = "\xEF\xBF\xBD";
    }
    glyph.length = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), glyph.bytes);
  }
}

bool Converter::decodeSingleBytes(std::string_view bytes, std::string& out) const {
  if (!singleByte_) return false;
  std::size_t used = out.size();
  out.resize(used + bytes.size() * 4);
  char* p = out.data() + used;
  for (char ch : bytes) {
    const Glyph& glyph = table_[static_cast<std::uint8_t>(ch)];
    for (std::uint8_t k = 0; k < glyph.length; ++k) *p++ = glyph.bytes[k];
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
  return true;
}

bool Converter::convert(std::string_view bytes, std::string& out) const {
  thread_local ThreadConverters converters;
  thread_local ConversionBuffers buffers;
  UConverter* cnv = converters.get(this, icuName_);
  if (cnv == nullptr) return false;
  ucnv_resetToUnicode(cnv);
  // In pieces, so that a large memo needs no UTF-16 copy of its whole size; the converter keeps
  // a sequence cut between two pieces.
  constexpr std::size_t piece = std::size_t{1} << 16;
  // No page here makes more than two UTF-16 units of one byte.
  constexpr std::size_t capacity = piece * 2 + 16;
  if (buffers.units.size() < capacity) {
    buffers.units.resize(capacity);
    buffers.offsets.resize(capacity);
  }
  const std::size_t mark = out.size();
  std::size_t done = 0;
  do {
    const std::size_t size = std::min(piece, bytes.size() - done);
    const char* start = bytes.data() + done;
    const char* source = start;
    UChar* target = buffers.units.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(cnv, &target, buffers.units.data() + capacity, &source, start + size, buffers.offsets.data(),
                   done + size == bytes.size(), &status);
    if (U_FAILURE(status)) {
      out.resize(mark);
      return false;
    }
    auto count = static_cast<int32_t>(target - buffers.units.data());
    // A unit whose sequence starts below 0x80 came from that one byte (no lead byte is that low).
    for (int32_t k = 0; k < count; ++k) {
      int32_t offset = buffers.offsets[static_cast<std::size_t>(k)];
      if (offset < 0) continue;
      auto byte = static_cast<std::uint8_t>(start[offset]);
      if (byte < 0x80) buffers.units[static_cast<std::size_t>(k)] = byte;
    }
    appendUTF16(buffers.units.data(), count, out);
    done += size;
  } while (done < bytes.size());
  return true;
}

const Converter* converter(std::int64_t number) {
  struct Slot {
    std::once_flag once;
    std::unique_ptr<Converter> converter;
  };
  static std::array<Slot, mappingCount> slots;
  std::ptrdiff_t i = mappingIndex(number);
  if (i < 0) return nullptr;
  Slot& slot = slots[static_cast<std::size_t>(i)];
  std::call_once(slot.once, [&] { slot.converter = std::make_unique<Converter>(number, mappings[i].icuName); });
  return slot.converter->opened() ? slot.converter.get() : nullptr;
}

}  // namespace vx::codepage
