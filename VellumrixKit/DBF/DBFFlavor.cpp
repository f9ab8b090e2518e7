/*
 * Translates between a flavor, its case name and its product name through one table that serves
 * all three lookups.
 */
#include "VellumrixKit/DBF/DBFFlavor.h"

#include <array>

namespace vx {
namespace {

struct FlavorNames {
  DBFFlavor flavor;
  std::string_view raw;
  std::string_view name;
};

// Rows must stand in the order of the enum, since rawValue and name use the flavor's number as
// index: dBase4 is 2 and must be the third row. A new flavor needs its row at the matching place.
constexpr std::array<FlavorNames, 7> flavorNames = {{
    {DBFFlavor::foxBase, "foxBase", "FoxBASE"},
    {DBFFlavor::dBase3, "dBase3", "dBase III"},
    {DBFFlavor::dBase4, "dBase4", "dBase IV"},
    {DBFFlavor::dBase7, "dBase7", "dBase 7"},
    {DBFFlavor::foxPro, "foxPro", "FoxPro 2"},
    {DBFFlavor::visualFoxPro, "visualFoxPro", "Visual FoxPro"},
    {DBFFlavor::clipperSix, "clipperSix", "Clipper (SIX driver)"},
}};

}  // namespace

std::string_view rawValue(DBFFlavor flavor) { return flavorNames[static_cast<std::size_t>(flavor)].raw; }

// The match is exact, case included, so "dbase3" gives none.
std::optional<DBFFlavor> dbfFlavorFromRawValue(std::string_view raw) {
  for (const auto& f : flavorNames) {
    if (f.raw == raw) return f.flavor;
  }
  return std::nullopt;
}

std::string_view name(DBFFlavor flavor) { return flavorNames[static_cast<std::size_t>(flavor)].name; }

}  // namespace vx
