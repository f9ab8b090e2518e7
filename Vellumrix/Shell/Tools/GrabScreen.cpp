// vellumrix-grab OUT.png [X Y WIDTH HEIGHT]: saves the screen of the X display in $DISPLAY, or
// the part of it at that place, windows on top included. Used by scripts/screenshots.sh.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: vellumrix-grab OUT.png [X Y WIDTH HEIGHT]\n");
    return 2;
  }
  int area[4] = {0, 0, -1, -1};
  for (int i = 0; argc == 6 && i < 4; ++i) area[i] = std::atoi(argv[2 + i]);
  int one = 1;
  QGuiApplication app(one, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QPixmap grab = screen ? screen->grabWindow(0, area[0], area[1], area[2], area[3]) : QPixmap();
  if (grab.isNull() || !grab.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "vellumrix-grab: nothing grabbed into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
