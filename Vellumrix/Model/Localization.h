#pragma once
// The user's words: every text the user sees is an English template looked up through
// localized() (the template is its own key; there are no catalogues yet, so it comes back as
// it is), with "%@" for texts and "%lld" for whole numbers in sentence order. Whole numbers are
// grouped for the user's locale by ICU, always in the digits 0–9; the shell sets the locale
// once at start, tests pin en_US. Safe to call from any thread.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vx {

// The template for the current language: the English template itself.
std::string localized(std::string_view englishTemplate);

// A whole number that is a name (a code page), written without grouping.
struct Ungrouped {
  std::int64_t number;
};

// One value for a placeholder: a whole number for "%lld", a text for "%@".
struct TextArgument {
  std::variant<std::int64_t, std::string_view, Ungrouped> value;

  TextArgument(Ungrouped number) : value(number) {}
  TextArgument(std::int64_t number) : value(number) {}
  TextArgument(int number) : value(static_cast<std::int64_t>(number)) {}
  TextArgument(std::string_view text) : value(text) {}
  TextArgument(const std::string& text) : value(std::string_view(text)) {}
  TextArgument(const char* text) : value(std::string_view(text)) {}
};

// Fills the placeholders of `format` in order ("%%" is a percent sign). A placeholder without
// an argument is left empty; extra arguments are ignored.
std::string formatText(std::string_view format, std::initializer_list<TextArgument> arguments);
// formatText of localized(key).
std::string localizedFormat(std::string_view key, std::initializer_list<TextArgument> arguments);
// localizedFormat of `one` when `count` is 1, of `other` for every other count ("1 record",
// "0 records", "2 records"): the English plural rule, which is also the Spanish one.
std::string localizedCount(std::int64_t count, std::string_view one, std::string_view other,
                           std::initializer_list<TextArgument> arguments);

// The ICU locale whose number format "%lld" uses ("en_US", "de_DE"); until it is set, ICU's
// default locale.
void setTextLocale(std::string_view localeName);
// A whole number grouped for the locale ("1,048,575" in en_US and ar_EG, "1.048.575" in de_DE).
std::string groupedInteger(std::int64_t number);
// A file size in decimal units for the locale: "1 byte", "999 bytes", "12 KB", "1.2 MB", "3.45 GB".
std::string byteCountText(std::int64_t bytes);

// A path, or its last component, as text: bytes that are not UTF-8 become U+FFFD. One longer
// than the system allows shows its start, cut with an ellipsis.
std::string pathText(const std::filesystem::path& path);
std::string fileNameText(const std::filesystem::path& path);

}  // namespace vx
