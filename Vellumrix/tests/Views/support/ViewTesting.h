#pragma once
// What the views' tests share: an application model on the manual executor with every service
// faked, tables written to a private folder, and grabs of what the user would see.

#include <gtest/gtest.h>

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport/TableWriter.h"
#include "TestSupport/TempFolder.h"
#include "Vellumrix/Model/AIProvider.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/ManualExecutor.h"

namespace vx::testing {

// An AppModel on the manual executor with every service faked.
struct AppHarness {
  std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
  std::shared_ptr<MemorySettingsStore> settingsStore = std::make_shared<MemorySettingsStore>();
  std::shared_ptr<FakeFilePanels> panels = std::make_shared<FakeFilePanels>();
  std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
  std::shared_ptr<FakeAIProvider> ai = std::make_shared<FakeAIProvider>();
  std::shared_ptr<FakeGanttPDFWriter> pdfWriter = std::make_shared<FakeGanttPDFWriter>();
  std::unique_ptr<AppModel> model;
  TempFolder folder;

  AppHarness();
  // Drops the jobs a test left unrun: they hold the executor, which holds them.
  ~AppHarness() { executor->stop(); }

  // Writes the bytes as a file of the private folder and opens it on its own (no folder),
  // running every job until nothing is left.
  std::shared_ptr<OpenedFile> openTable(const std::string& name, const std::string& bytes);
  // Runs every job, moving the clock as needed, until nothing is left.
  void settle() { executor->settle(); }
};

// Lays the widget out at this size and shows it (offscreen).
void showAt(QWidget& widget, int width, int height);
// Saves what the widget shows as NAME.png in the folder named by VX_SCREENSHOTS, when set.
void saveGrab(QWidget& widget, const QString& name);
// A light desktop's palette (Qt's own) and a dark one's, by name.
std::vector<std::pair<const char*, QPalette>> lightAndDarkPalettes();
// Whether a colour is within a few points of another in each channel, as antialiasing, alpha
// rounding and rasterising leave it.
::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 3);

}  // namespace vx::testing
