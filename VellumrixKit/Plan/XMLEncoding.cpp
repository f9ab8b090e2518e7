/*
 * Finds the encoding of an XML file and converts its bytes. fromFirstBytes() settles it from the
 * opening bytes alone; named() resolves a name to a code page or, failing that, to an ICU
 * converter. The resulting object keeps whichever was found, and byteMap() and toUTF8() branch on
 * it. The ICU converters that read the source text are opened anew for each call, with a callback
 * that writes U+FFFD for bytes that don't decode.
 */
#include "VellumrixKit/Plan/XMLEncoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <memory>

#include "TextKit/Text.h"

namespace vx {
namespace {

constexpr int replacementCharacter = 0xFFFD;

// Names the code pages answer to beside their numbers (windows-1250, cp850, ibm437…).
std::optional<CodePage> codePageNamed(std::string_view name) {
  std::string lower;
  // Lowers ASCII letters only, so the result doesn't depend on the locale.
  for (char c : name) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  static const std::map<std::string, std::int64_t, std::less<>> aliases = {
      {"shift_jis", 932},
      {"shift-jis", 932},
      {"sjis", 932},
      {"x-sjis", 932},
      {"ms_kanji", 932},
      {"windows-31j", 932},
      {"gbk", 936},
      {"gb2312", 936},
      {"x-gbk", 936},
      {"big5", 950},
      {"euc-kr", 949},
      {"ks_c_5601-1987", 949},
      {"uhc", 949},
      {"macintosh", 10000},
      {"mac", 10000},
      {"x-mac-roman", 10000},
      {"macroman", 10000},
      {"x-mac-greek", 10006},
      {"x-mac-cyrillic", 10007},
      {"x-mac-ce", 10029},
      {"x-mac-centraleurroman", 10029},
      {"tis-620", 874},
      {"latin1", 1252},
      {"ansi", 1252},
  };
  std::optional<std::int64_t> number;
  if (auto it = aliases.find(lower); it != aliases.end()) {
    number = it->second;
  } else {
    std::string_view digits = lower;
    // At most one prefix and one separator come off: "windows-1252" leaves 1252 and "cp_850"
    // leaves 850. A bare number passes as it is, while anything but digits in the rest means the
    // name is not a code page's.
    for (std::string_view prefix : {"windows-", "x-cp", "cp", "ibm", "dos-", "ms"}) {
      if (digits.starts_with(prefix)) {
        digits.remove_prefix(prefix.size());
        if (digits.starts_with('-') || digits.starts_with('_')) digits.remove_prefix(1);
        break;
      }
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    number = text::parseInteger(digits);
  }
  // UTF-8 under a page number is turned down here, so named() goes on to ask ICU for the name.
  if (!number || *number == CodePage::utf8) return std::nullopt;
  CodePage page{*number};
  if (!page.isAvailable()) return std::nullopt;
  return page;
}

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

Converter open(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status), &ucnv_close);
  if (U_FAILURE(status)) converter.reset();
  return converter;
}

// ICU's own substitute is U+001A for many pages; a byte that does not decode is U+FFFD here.
void substituteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                    UConverterCallbackReason reason, UErrorCode* status) {
  // ICU also calls this when a converter is reset, closed or cloned. Those reasons come after
  // UCNV_IRREGULAR, and writing a character for them would be wrong.
  if (reason > UCNV_IRREGULAR) return;
  static const UChar replacement = replacementCharacter;
  *status = U_ZERO_ERROR;
  // The status must be cleared before this call, because ICU functions do nothing when handed a
  // failure.
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

Converter openRepairing(const char* name) {
  Converter converter = open(name);
  UErrorCode status = U_ZERO_ERROR;
  if (converter) {
    ucnv_setToUCallBack(converter.get(), substituteReplacementCharacter, nullptr, nullptr, nullptr, &status);
  }
  // A converter that didn't take the callback is dropped, as it would substitute ICU's own
  // character.
  if (U_FAILURE(status)) converter.reset();
  return converter;
}

// The one character of a decoded byte, or U+FFFD.
int onlyCharacter(std::string_view utf8) {
  UChar32 c = -1;
  int32_t i = 0;
  U8_NEXT(utf8.data(), i, static_cast<int32_t>(utf8.size()), c);
  // U8_NEXT makes c negative for ill-formed text, and i stops short of the size when more than one
  // character came out; both give U+FFFD.
  return c >= 0 && static_cast<std::size_t>(i) == utf8.size() ? c : replacementCharacter;
}

}  // namespace

std::optional<std::string_view> XMLEncoding::fromFirstBytes(std::string_view bytes) {
  using namespace std::string_view_literals;
  // The four-byte forms first: FF FE 00 00 begins like the UTF-16 mark.
  if (bytes.starts_with("\x00\x00\xFE\xFF"sv) || bytes.starts_with("\xFF\xFE\x00\x00"sv)) return "UTF-32";
  // Without a mark the place of the zero bytes gives the byte order, so the name states it. The sv
  // literals are needed for those zeros.
  if (bytes.starts_with("\x00\x00\x00<"sv)) return "UTF-32BE";
  if (bytes.starts_with("<\x00\x00\x00"sv)) return "UTF-32LE";
  if (bytes.starts_with("\xEF\xBB\xBF")) return "UTF-8";
  if (bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE")) return "UTF-16";
  return std::nullopt;
}

std::optional<XMLEncoding> XMLEncoding::named(std::string_view name) {
  if (auto page = codePageNamed(name)) return XMLEncoding(page, {}, !page->isDoubleByte());
  // ICU wants a NUL-terminated name, which a string_view doesn't promise.
  std::string converterName(name);
  Converter converter = open(converterName.c_str());
  if (!converter) return std::nullopt;
  return XMLEncoding(std::nullopt, converterName, ucnv_getMaxCharSize(converter.get()) == 1);
}

std::array<int, 256> XMLEncoding::byteMap() const {
  std::array<int, 256> map{};
  // With a code page the converter stays null and is not used. If ICU can't open its converter,
  // the whole map is U+FFFD.
  Converter converter = page_ ? Converter(nullptr, &ucnv_close) : openRepairing(converter_.c_str());
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    if (page_) {
      map[static_cast<std::size_t>(b)] = onlyCharacter(page_->decode(std::string_view(&byte, 1)));
      continue;
    }
    UChar units[4];
    UErrorCode status = U_ZERO_ERROR;
    // ucnv_toUChars resets the converter first, so no byte is affected by the one before it.
    int32_t n = converter ? ucnv_toUChars(converter.get(), units, 4, &byte, 1, &status) : 0;
    bool one = U_SUCCESS(status) && n == 1 && !U16_IS_SURROGATE(units[0]);
    map[static_cast<std::size_t>(b)] = one ? units[0] : replacementCharacter;
  }
  return map;
}

std::string XMLEncoding::toUTF8(std::string_view bytes) const {
  if (page_) return page_->decode(bytes);
  Converter source = openRepairing(converter_.c_str());
  Converter utf8 = open("UTF-8");
  // Without both converters the bytes are read as UTF-8 instead of failing.
  if (!source || !utf8) return text::decodeUTF8(bytes);
  // In steps through a small pivot, so that a large plan needs no UTF-16 copy of its size.
  std::string out(bytes.size() + 64, '\0');
  char* target = out.data();
  const char* from = bytes.data();
  UChar pivot[4096];
  // These two pointers live outside the loop because characters already read from the source may
  // still wait in the pivot when the output is full.
  UChar* pivotSource = pivot;
  UChar* pivotTarget = pivot;
  // Only the first call resets the converters; a later reset would lose their state in mid-text.
  // Flush is true throughout, since all the input is there from the start.
  for (bool reset = true;; reset = false) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convertEx(utf8.get(), source.get(), &target, out.data() + out.size(), &from, bytes.data() + bytes.size(),
                   pivot, &pivotSource, &pivotTarget, pivot + std::size(pivot), reset, true, &status);
    // Success and any other error both end the loop, keeping what was written.
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    // Resizing may move the buffer, so the position is kept as an offset. For 100 bytes the buffer
    // starts at 164 and grows to 328, and writing resumes where it stopped.
    auto used = static_cast<std::size_t>(target - out.data());
    out.resize(out.size() * 2);
    target = out.data() + used;
  }
  // Cuts off the unused zeros behind the last byte written.
  out.resize(static_cast<std::size_t>(target - out.data()));
  return out;
}

}  // namespace vx
