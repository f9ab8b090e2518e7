#pragma once
// Alerts. runAlert: one with no window of the program's under it (a window would carry its own),
// titled with the program's name, its title as a heading, its message wrapping at a comfortable
// width, plain text whatever it holds, one "OK", run modally. fitAlert: the widths every alert
// of the program keeps, on whichever window it stands.

#include <QMessageBox>
#include <QString>

namespace vx::platform {

void runAlert(QMessageBox::Icon icon, const QString& title, const QString& message);

// The width a message wraps at, in pixels.
constexpr int alertTextWidth = 400;

// Makes `box` wide enough for its window title beside a window manager's buttons, and its
// message wrap at alertTextWidth rather than every few words. Call once its texts are set.
void fitAlert(QMessageBox& box);

}  // namespace vx::platform
