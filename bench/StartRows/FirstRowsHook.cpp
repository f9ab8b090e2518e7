// Linked into a copy of the program for `start-rows`: when a table's first rows have been
// painted, the copy writes "rows" to its standard output and ends. The bench times the line
// from the moment it started the copy; nothing else of the program changes.

#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdlib>

#include "App/RowsPainted.h"

namespace {

void sayRowsPainted() {
  static const char line[] = "rows\n";
  if (write(STDOUT_FILENO, line, sizeof line - 1) < 0) std::_Exit(1);
  std::_Exit(0);
}

// Runs as the application object is made, before any window.
void watchForFirstRows() {
  new vx::bench::RowsPaintedWatch(
      [](const vx::TableDocument&) {
        // After the paint under way, so that the rows are on the screen.
        QMetaObject::invokeMethod(QCoreApplication::instance(), sayRowsPainted, Qt::QueuedConnection);
      },
      QCoreApplication::instance());
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstRows)
