#pragma once
// How a file's kind looks: the symbol of its family and its colour, shared by the file list
// and the information card.

#include <string_view>

#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/Look.h"
#include "VellumrixKit/Plan/FileKind.h"

namespace vx::views {

std::string_view familySymbol(FileKind::Family family);
inline std::string_view kindSymbol(const FileKind& kind) { return familySymbol(kind.family()); }

// The model's colour of a kind as a colour of the look.
Tint viewTint(vx::Tint tint);
inline Tint kindTint(const FileKind& kind) { return viewTint(vx::tint(kind)); }

}  // namespace vx::views
