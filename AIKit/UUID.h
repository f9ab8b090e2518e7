#pragma once
// A random (version 4) universally unique identifier.

#include <array>
#include <cstdint>
#include <string>

namespace vx::ai {

struct UUID {
  std::array<std::uint8_t, 16> bytes{};

  static UUID random();
  // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
  std::string text() const;

  friend bool operator==(const UUID&, const UUID&) = default;
};

}  // namespace vx::ai
