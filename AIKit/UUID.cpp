/*
 * Fills sixteen bytes from the kernel's random source, or from std::random_device when that gives
 * out, then stamps the version and variant bits that text() shows as hex.
 */
#include "AIKit/UUID.h"

#include <sys/random.h>

#include <random>

namespace vx::ai {

UUID UUID::random() {
  UUID id;
  std::size_t filled = 0;
  while (filled < id.bytes.size()) {
    ssize_t n = ::getrandom(id.bytes.data() + filled, id.bytes.size() - filled, 0);
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // Reached when getrandom stopped early; the bytes it did deliver are overwritten too.
  if (filled < id.bytes.size()) {
    std::random_device device;
    for (auto& b : id.bytes) b = static_cast<std::uint8_t>(device());
  }
  // 0xAB becomes 0x4B here.
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
  return id;
}

std::string UUID::text() const {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 0x0F];
  }
  return s;
}

}  // namespace vx::ai
