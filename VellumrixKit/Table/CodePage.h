#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// A Windows code page number (65001 is UTF-8) that turns a table's bytes into text.
struct CodePage {
  std::int64_t number = 1252;

  static constexpr std::int64_t utf8 = 65001;
  static constexpr std::int64_t dosUnitedStates = 437;
  static constexpr std::int64_t dosWesternEurope = 850;
  static constexpr std::int64_t windowsWestern = 1252;

  // The name of the converter that decodes this page here, or none.
  std::optional<std::string> converterName() const;
  bool isAvailable() const;

  // 932, 936, 949 and 950: a lead byte and its follower make one character.
  bool isDoubleByte() const { return number == 932 || number == 936 || number == 949 || number == 950; }

  // Never fails: bytes that do not decode become U+FFFD.
  std::string decode(std::string_view bytes) const;
  void decodeAppend(std::string_view bytes, std::string& out) const;

  static std::optional<CodePage> fromCPGText(std::string_view text);
  static std::optional<CodePage> fromLanguageDriver(std::uint8_t byte);
  static CodePage guess(std::string_view sample, bool preferDOS);
  static std::int64_t latinScore(std::string_view decoded);
  // The 25 pages offered for choice, in menu order.
  static const std::vector<CodePage>& all();
  std::string name() const;

  friend bool operator==(const CodePage&, const CodePage&) = default;
};

}  // namespace vx

template <>
struct std::hash<vx::CodePage> {
  std::size_t operator()(const vx::CodePage& page) const noexcept;
};
