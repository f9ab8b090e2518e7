#pragma once
// The application's icon, our own drawing: a parchment page holding a table, on indigo.

#include <QIcon>
#include <QImage>

namespace vx::shell {

// Drawn with shapes only (no text), so it needs no running application.
QImage appIconImage(int side);
QIcon appIcon();

}  // namespace vx::shell
