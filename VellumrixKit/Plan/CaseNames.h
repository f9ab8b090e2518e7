#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vx {

// The raw value and English title of each case of an enumeration, in case order.
struct CaseNames {
  std::string_view raw;
  std::string_view title;
};

template <typename Enum, std::size_t N>
std::optional<Enum> caseWithRawValue(const std::array<CaseNames, N>& names, std::string_view raw) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i].raw == raw) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace vx
