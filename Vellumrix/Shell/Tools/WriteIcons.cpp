// vellumrix-icon FOLDER: writes the application icon as FOLDER/<n>x<n>/apps/vellumrix.png in the
// sizes of the icon theme, for the desktop entry that scripts/run.sh installs.
#include <QDir>
#include <cstdio>

#include "Vellumrix/Shell/AppIcon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vellumrix-icon FOLDER\n");
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  for (int side : {16, 24, 32, 48, 64, 128, 256, 512}) {
    const QString folder = QStringLiteral("%1x%1/apps").arg(side);
    if (!root.mkpath(folder) || !vx::shell::appIconImage(side).save(root.filePath(folder + "/vellumrix.png"))) {
      std::fprintf(stderr, "vellumrix-icon: cannot write into %s\n", argv[1]);
      return 1;
    }
  }
  return 0;
}
