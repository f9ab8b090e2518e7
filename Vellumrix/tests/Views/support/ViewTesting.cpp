/*
 * Sets up what view tests need around a widget: a model wired to fakes, a shown and laid out
 * widget, optional screenshots, palettes and a colour comparison. Work given to the model waits on
 * the manual executor, so the harness settles it before handing back an opened file.
 */
#include "support/ViewTesting.h"

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <cstdlib>

namespace vx::testing {

AppHarness::AppHarness() {
  model = std::make_unique<AppModel>(
      AppModel::Services{executor, settingsStore, panels, pasteboard, ai, pdfWriter, FileReader::system()});
}

std::shared_ptr<OpenedFile> AppHarness::openTable(const std::string& name, const std::string& bytes) {
  // The file must be on disk before the model is told to open it.
  writeFile(folder / name, bytes);
  auto file = model->open(folder / name, std::nullopt);
  settle();
  return file;
}

void showAt(QWidget& widget, int width, int height) {
  widget.resize(width, height);
  widget.show();
  // Delivers the pending show and layout events, so a test sees the final geometry.
  QApplication::processEvents();
}

void saveGrab(QWidget& widget, const QString& name) {
  const QString folder = qEnvironmentVariable("VX_SCREENSHOTS");
  // Unset and empty are treated alike: nothing is written.
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  // Scroll areas show or hide their bars on a queued call.
  QApplication::processEvents();
  widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

std::vector<std::pair<const char*, QPalette>> lightAndDarkPalettes() {
  QPalette dark;
  for (auto [role, rgb] : {std::pair{QPalette::Window, 0x353535}, {QPalette::WindowText, 0xf0f0f0},
                           {QPalette::Base, 0x252525}, {QPalette::AlternateBase, 0x2f2f2f},
                           {QPalette::Text, 0xf0f0f0}, {QPalette::Highlight, 0x2a82da},
                           {QPalette::HighlightedText, 0xffffff}}) {
    // Without a colour group, setColor sets the role for the active, inactive and disabled groups
    // alike.
    dark.setColor(role, QColor::fromRgb(static_cast<QRgb>(rgb)));
  }
  return {{"light", QApplication::style()->standardPalette()}, {"dark", dark}};
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance) {
  // The tolerance is inclusive and alpha is not compared: with 3, a red of 103 passes for 100 and
  // 104 does not.
  if (std::abs(actual.red() - expected.red()) <= tolerance &&
      std::abs(actual.green() - expected.green()) <= tolerance &&
      std::abs(actual.blue() - expected.blue()) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

}  // namespace vx::testing
