#pragma once
// UTF-16 bytes to UTF-8 text, for the text head of recognition and the texts of ASF headers.

#include <optional>
#include <string>
#include <string_view>

namespace vx::utf16 {

enum class ByteOrder { littleEndian, bigEndian };

// None when an odd byte is left over or a surrogate is unpaired.
std::optional<std::string> decodeStrict(std::string_view bytes, ByteOrder order);
// Unpaired surrogates become U+FFFD; a last odd byte is ignored.
std::string decodeRepairing(std::string_view bytes, ByteOrder order);

}  // namespace vx::utf16
