#pragma once
// The sheet shown over the main window.

#include <optional>
#include <string_view>

namespace vx {

enum class Sheet { welcome };

inline std::string_view rawValue(Sheet) { return "welcome"; }
inline std::optional<Sheet> sheetFromRawValue(std::string_view raw) {
  return raw == "welcome" ? std::optional<Sheet>(Sheet::welcome) : std::nullopt;
}

}  // namespace vx
