#pragma once
// The ICU side of code pages: which converter stands for which Windows page number, and the
// converters themselves, opened once per page and per thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx::codepage {

// The ICU converter name of a Windows code page number, or null when no converter stands for it.
const char* converterName(std::int64_t number);

class Converter {
 public:
  Converter(std::int64_t number, const char* icuName);

  // Appends all of bytes converted strictly (ICU stops at the first byte it cannot map) and
  // gives true; on failure gives false and leaves out as it was. Bytes below 0x80 that stand
  // alone come out as themselves.
  bool convert(std::string_view bytes, std::string& out) const;
  // For a single-byte page, appends bytes through the page's table (U+FFFD for unmapped bytes)
  // and gives true; gives false for other pages.
  bool decodeSingleBytes(std::string_view bytes, std::string& out) const;

  bool opened() const { return opened_; }

 private:
  struct Glyph {
    std::uint8_t length = 0;
    char bytes[4] = {};
  };

  void buildSingleByteTable();

  std::int64_t number_;
  const char* icuName_;
  bool opened_ = false;
  bool singleByte_ = false;
  std::array<Glyph, 256> table_{};
};

// The converter of a page, built on first use and shared; null when the page is not available.
const Converter* converter(std::int64_t number);

}  // namespace vx::codepage
