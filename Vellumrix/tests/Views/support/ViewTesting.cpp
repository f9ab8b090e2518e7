#include "support/ViewTesting.h"

#include <QApplication>
#include <QDir>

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

std::string dbfBytes(const std::vector<FieldSpec>& fields, const std::vector<std::vector<std::string>>& records,
                     std::uint8_t languageDriver) {
  TableSpec spec;
  spec.fields = fields;
  spec.languageDriver = languageDriver;
  for (auto values : records) {
    char flag = ' ';
    if (!values.empty() && values[0].starts_with('*')) {
      flag = '*';
      values[0].erase(0, 1);
    }
    spec.records.push_back(spec.record(values, flag));
  }
  return spec.bytes();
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

}  // namespace vx::testing
