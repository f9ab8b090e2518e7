/*
 * Turns the family of a file's kind into a symbol name, and the model's colour of a kind into the
 * look's own colour, with a fallback for both.
 */
#include "Vellumrix/Views/FileKindLook.h"

namespace vx::views {

std::string_view familySymbol(FileKind::Family family) {
  switch (family) {
    case FileKind::Family::database: return "tablecells";
    case FileKind::Family::project: return "chart.bar.doc.horizontal";
    case FileKind::Family::media: return "play.rectangle";
    case FileKind::Family::document: return "doc";
    case FileKind::Family::unknown: break;
  }
  // Reached by unknown and by a value the switch doesn't name.
  return "questionmark.square.dashed";
}

Tint viewTint(vx::Tint tint) {
  switch (tint) {
    case vx::Tint::indigo: return Tint::indigo;
    case vx::Tint::teal: return Tint::teal;
    case vx::Tint::orange: return Tint::orange;
    case vx::Tint::gray: break;
  }
  return Tint::gray;
}

}  // namespace vx::views
