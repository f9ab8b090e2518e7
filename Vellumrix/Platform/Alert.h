#pragma once
// An alert with no window of the program's under it (a window would carry its own): titled with
// the program's name, its title as a heading, its message wrapping at a comfortable width, plain
// text whatever it holds, one "OK", run modally.

#include <QMessageBox>
#include <QString>

namespace vx::platform {

void runAlert(QMessageBox::Icon icon, const QString& title, const QString& message);

}  // namespace vx::platform
