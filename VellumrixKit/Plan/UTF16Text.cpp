/*
 * Turns UTF-16 bytes of either order into UTF-8. Both public functions run the same decode() loop
 * and differ in what a fault does: the strict one gives up, the repairing one puts U+FFFD in its
 * place and goes on.
 */
#include "VellumrixKit/Plan/UTF16Text.h"

#include <cstdint>

#include "VellumrixKit/DBF/ByteOrder.h"

namespace vx::utf16 {
namespace {

// Doesn't check for surrogates; decode() passes none. U+20AC, for example, takes the three-byte
// branch and becomes E2 82 AC.
void appendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes up to the first fault; false when there was one (repair then carries on).
bool decode(std::string_view bytes, ByteOrder order, bool repair, std::string& out) {
  auto unit = [&](std::size_t at) -> char16_t {
    return order == ByteOrder::littleEndian ? bytes::le16(bytes, at) : bytes::be16(bytes, at);
  };
  // Rounds down, so a last odd byte is never read; decodeStrict() has refused such input before.
  std::size_t units = bytes.size() / 2;
  out.reserve(out.size() + units);
  for (std::size_t i = 0; i < units; ++i) {
    char16_t u = unit(2 * i);
    if (u < 0xD800 || u > 0xDFFF) {
      appendUTF8(out, u);
      continue;
    }
    if (u <= 0xDBFF && i + 1 < units) {
      char16_t low = unit(2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        appendUTF8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (!repair) return false;
    // Only this unit is replaced. The next is read afresh, so D83D 0041 becomes U+FFFD and then
    // "A".
    appendUTF8(out, 0xFFFD);
  }
  return true;
}

}  // namespace

std::optional<std::string> decodeStrict(std::string_view bytes, ByteOrder order) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  // On a fault out holds the text before it, which is dropped here.
  if (!decode(bytes, order, false, out)) return std::nullopt;
  return out;
}

std::string decodeRepairing(std::string_view bytes, ByteOrder order) {
  std::string out;
  decode(bytes, order, true, out);
  return out;
}

}  // namespace vx::utf16
