#include "Vellumrix/Model/Localization.h"

#include <unicode/numberformatter.h>
#include <unicode/numsys.h>
#include <unicode/unistr.h>

#include <atomic>
#include <charconv>
#include <memory>

#include "TextKit/Text.h"

namespace vx {
namespace {

using icu::number::LocalizedNumberFormatter;
using icu::number::NumberFormatter;
using icu::number::Precision;

// The locale gives the grouping and the decimal mark; the digits are always 0–9, as in the
// windows' English texts, the tables' cells, dates and code pages beside them. Arabic-Indic
// digits would also turn "2 / 1,520" around in a left-to-right line.
LocalizedNumberFormatter withLatinDigits(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::NumberingSystem* latin = icu::NumberingSystem::createInstanceByName("latn", status);
  if (latin == nullptr) return NumberFormatter::withLocale(locale);
  return NumberFormatter::withLocale(locale).adoptSymbols(latin);
}

// Formatters are immutable once made, so any thread may use them; the shell replaces them
// once at start, before any other thread formats.
struct Formatters {
  LocalizedNumberFormatter integer;
  LocalizedNumberFormatter oneDecimal;
  LocalizedNumberFormatter twoDecimals;

  explicit Formatters(const icu::Locale& locale)
      : integer(withLatinDigits(locale)),
        oneDecimal(withLatinDigits(locale).precision(Precision::maxFraction(1))),
        twoDecimals(withLatinDigits(locale).precision(Precision::maxFraction(2))) {}
};

std::atomic<std::shared_ptr<const Formatters>>& formatterSlot() {
  static std::atomic<std::shared_ptr<const Formatters>> slot{std::make_shared<const Formatters>(icu::Locale())};
  return slot;
}

std::string plainInteger(std::int64_t number) {
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

template <typename Number>
std::string formatted(const LocalizedNumberFormatter& formatter, Number number, const std::string& fallback) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text;
  if constexpr (std::is_same_v<Number, std::int64_t>) {
    text = formatter.formatInt(number, status).toString(status);
  } else {
    text = formatter.formatDouble(number, status).toString(status);
  }
  return U_FAILURE(status) ? fallback : utf8(text);
}

}  // namespace

std::string localized(std::string_view englishTemplate) { return std::string(englishTemplate); }

std::string formatText(std::string_view format, std::initializer_list<TextArgument> arguments) {
  std::string out;
  out.reserve(format.size() + 32);
  auto next = arguments.begin();
  auto take = [&]() -> const TextArgument* { return next == arguments.end() ? nullptr : &*next++; };
  for (std::size_t i = 0; i < format.size(); ++i) {
    std::string_view rest = format.substr(i);
    if (rest.starts_with("%@") || rest.starts_with("%lld")) {
      if (const TextArgument* argument = take()) {
        if (const auto* number = std::get_if<std::int64_t>(&argument->value)) {
          out += groupedInteger(*number);
        } else if (const auto* name = std::get_if<Ungrouped>(&argument->value)) {
          out += plainInteger(name->number);
        } else {
          out += std::get<std::string_view>(argument->value);
        }
      }
      i += rest[1] == '@' ? 1 : 3;
    } else if (rest.starts_with("%%")) {
      out += '%';
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string localizedFormat(std::string_view key, std::initializer_list<TextArgument> arguments) {
  return formatText(localized(key), arguments);
}

std::string localizedCount(std::int64_t count, std::string_view one, std::string_view other,
                           std::initializer_list<TextArgument> arguments) {
  return localizedFormat(count == 1 ? one : other, arguments);
}

void setTextLocale(std::string_view localeName) {
  icu::Locale locale(std::string(localeName).c_str());
  formatterSlot().store(std::make_shared<const Formatters>(locale));
}

std::string groupedInteger(std::int64_t number) {
  return formatted(formatterSlot().load()->integer, number, plainInteger(number));
}

std::string byteCountText(std::int64_t bytes) {
  if (bytes < 1000) return localizedCount(bytes, "%lld byte", "%lld bytes", {bytes});
  auto formatters = formatterSlot().load();
  double value = static_cast<double>(bytes);
  static constexpr const char* units[] = {"%@ KB", "%@ MB", "%@ GB", "%@ TB", "%@ PB", "%@ EB"};
  int unit = 0;
  for (value /= 1000; value >= 999.5 && unit < 5; value /= 1000) ++unit;
  const LocalizedNumberFormatter& formatter = unit == 0   ? formatters->integer
                                              : unit == 1 ? formatters->oneDecimal
                                                          : formatters->twoDecimals;
  if (unit == 0) value = static_cast<double>(static_cast<std::int64_t>(value + 0.5));
  std::string number = formatted(formatter, value, text::formatFixed(value, unit == 0 ? 0 : unit == 1 ? 1 : 2));
  return localizedFormat(units[unit], {number});
}

namespace {

// A longer name or path names no file (the system takes names of 255 bytes, paths of 4,096):
// only a made-up argument gets here, and a label laying out all of it would hold the window
// for seconds.
constexpr std::size_t longestFileName = 255;
constexpr std::size_t longestPath = 4096;

std::string shownPrefix(std::string_view bytes, std::size_t limit) {
  if (bytes.size() <= limit) return text::decodeUTF8(bytes);
  // Cut before a character, not inside one.
  std::size_t cut = limit;
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80; ++back) --cut;
  return text::decodeUTF8(bytes.substr(0, cut)) + "…";
}

}  // namespace

std::string pathText(const std::filesystem::path& path) { return shownPrefix(path.native(), longestPath); }

std::string fileNameText(const std::filesystem::path& path) {
  return shownPrefix(path.filename().native(), longestFileName);
}

}  // namespace vx
