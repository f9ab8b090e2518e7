#pragma once

#include <optional>
#include <string_view>

namespace vx {

// The dialect of a dBase-family table, decided by its version byte.
enum class DBFFlavor { foxBase, dBase3, dBase4, dBase7, foxPro, visualFoxPro, clipperSix };

// The case name as text ("foxBase", "dBase3", …).
std::string_view rawValue(DBFFlavor flavor);
std::optional<DBFFlavor> dbfFlavorFromRawValue(std::string_view raw);
// English product name ("dBase III", "Visual FoxPro", …); the application shows its own words.
std::string_view name(DBFFlavor flavor);

}  // namespace vx
