#include "support/ViewTesting.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <gtest/gtest.h>

#include "Vellumrix/Model/Localization.h"

namespace vx::testing {
namespace {

// One application for every test of the program, offscreen and in en_US.
class QtEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vellumrix-tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setTextLocale("en_US");
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

AppHarness::AppHarness() {
  (void)environment;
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
