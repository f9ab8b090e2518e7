#pragma once
// Fixed-width numbers out of file bytes, and position arithmetic that cannot wrap. Callers
// check bounds first; these never read outside the view they are given.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace vx::bytes {

inline std::uint8_t u8(std::string_view b, std::size_t at) { return static_cast<std::uint8_t>(b[at]); }

inline std::uint16_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(u8(b, at) | (u8(b, at + 1) << 8));
}

inline std::uint16_t be16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>((u8(b, at) << 8) | u8(b, at + 1));
}

inline std::uint32_t le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(u8(b, at)) | (static_cast<std::uint32_t>(u8(b, at + 1)) << 8) |
         (static_cast<std::uint32_t>(u8(b, at + 2)) << 16) | (static_cast<std::uint32_t>(u8(b, at + 3)) << 24);
}

inline std::uint32_t be32(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(u8(b, at)) << 24) | (static_cast<std::uint32_t>(u8(b, at + 1)) << 16) |
         (static_cast<std::uint32_t>(u8(b, at + 2)) << 8) | static_cast<std::uint32_t>(u8(b, at + 3));
}

inline std::uint64_t le64(std::string_view b, std::size_t at) {
  return static_cast<std::uint64_t>(le32(b, at)) | (static_cast<std::uint64_t>(le32(b, at + 4)) << 32);
}

inline std::uint64_t be64(std::string_view b, std::size_t at) {
  return (static_cast<std::uint64_t>(be32(b, at)) << 32) | static_cast<std::uint64_t>(be32(b, at + 4));
}

// a × b, or none when the product does not fit a signed 64-bit number.
inline std::optional<std::int64_t> checkedMultiply(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

inline std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

inline void hashCombine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace vx::bytes
