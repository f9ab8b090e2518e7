#include "AppBench.h"

#include <QApplication>

namespace vx::bench {

void benchApplication() {
  static int argc = 1;
  static char name[] = "vellumrix-bench";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  // Figures are taken without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);
}

}  // namespace vx::bench
