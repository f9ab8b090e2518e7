#pragma once
// Encodings of Project XML files that the XML parser does not read by itself.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "VellumrixKit/Table/CodePage.h"

namespace vx {

class XMLEncoding {
 public:
  // The encoding the first bytes settle, as XML 1.0 tells it from a byte-order mark ("UTF-8",
  // "UTF-16", "UTF-32") or from four bytes of "<" in UCS-4 ("UTF-32BE", "UTF-32LE"); none when
  // the declaration decides. A mark decides over the declaration.
  static std::optional<std::string_view> fromFirstBytes(std::string_view bytes);

  // A declared encoding name: the code pages' own names first (windows-1252, cp850, shift_jis,
  // macintosh…), then every name ICU knows; none for a name neither knows.
  static std::optional<XMLEncoding> named(std::string_view name);

  // One byte is one character: the parser maps the bytes itself.
  bool isSingleByte() const { return singleByte_; }
  // For a single-byte encoding, the character of each byte; U+FFFD where the byte is undefined.
  std::array<int, 256> byteMap() const;
  // All of bytes as UTF-8; U+FFFD for bytes that do not decode.
  std::string toUTF8(std::string_view bytes) const;

 private:
  XMLEncoding(std::optional<CodePage> page, std::string converter, bool singleByte)
      : page_(page), converter_(std::move(converter)), singleByte_(singleByte) {}

  std::optional<CodePage> page_;  // decodes by the code page's rules, else ICU's converter does
  std::string converter_;
  bool singleByte_;
};

}  // namespace vx
