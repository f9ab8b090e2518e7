#pragma once
// Enumerations of this layer encode as their case name; these helpers keep the name table
// the single source for both directions.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vx::ai::detail {

template <typename Enum, std::size_t N>
constexpr std::string_view rawValueIn(const std::array<std::string_view, N>& names, Enum value) {
  return names[static_cast<std::size_t>(value)];
}

template <typename Enum, std::size_t N>
constexpr std::optional<Enum> caseNamed(const std::array<std::string_view, N>& names, std::string_view raw) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == raw) return static_cast<Enum>(i);
  return std::nullopt;
}

}  // namespace vx::ai::detail
