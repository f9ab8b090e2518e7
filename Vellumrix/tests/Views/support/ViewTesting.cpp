#include "support/ViewTesting.h"

#include <QApplication>
#include <QDir>
#include <cstdlib>

namespace vx::testing {

AppHarness::AppHarness() {
  model = std::make_unique<AppModel>(
      AppModel::Services{executor, settingsStore, panels, pasteboard, ai, pdfWriter, FileReader::system()});
}

std::shared_ptr<OpenedFile> AppHarness::openTable(const std::string& name, const std::string& bytes) {
  writeFile(folder / name, bytes);
  auto file = model->open(folder / name, std::nullopt);
  settle();
  return file;
}

void showAt(QWidget& widget, int width, int height) {
  widget.resize(width, height);
  widget.show();
  QApplication::processEvents();
}

void saveGrab(QWidget& widget, const QString& name) {
  const QString folder = qEnvironmentVariable("VX_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  // Scroll areas show or hide their bars on a queued call.
  QApplication::processEvents();
  widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance) {
  if (std::abs(actual.red() - expected.red()) <= tolerance &&
      std::abs(actual.green() - expected.green()) <= tolerance &&
      std::abs(actual.blue() - expected.blue()) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

}  // namespace vx::testing
