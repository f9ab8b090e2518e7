#pragma once
// Tables, recorders and a model on the manual executor, for the application model's tests.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AIKit/FakeModel.h"
#include "TestSupport/TableWriter.h"
#include "TestSupport/TempFolder.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/ManualExecutor.h"
#include "VellumrixKit/Table/MemoryTable.h"

namespace vx::testing {

// A table of `count` rows whose cells are made on demand: column 0 "NAME" holds "row <i>"
// (and "match" on every tenth row), column 1 "N" the integer count − i.
class GeneratedTable final : public RecordTable {
 public:
  explicit GeneratedTable(std::int64_t count);
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return count_; }
  CellValue cell(std::int64_t row, std::int64_t column) const override;

 private:
  std::int64_t count_;
  std::vector<ColumnInfo> columns_;
};

// Counts the notifications of each property of one object.
template <typename Property>
struct Recorder {
  std::map<Property, int> counts;
  Subscription subscription;

  template <typename Object>
  explicit Recorder(const Object& object)
      : subscription(object.observeChanges([this](Property p) { ++counts[p]; })) {}
  int operator[](Property p) const {
    auto it = counts.find(p);
    return it == counts.end() ? 0 : it->second;
  }
  void clear() { counts.clear(); }
};

// An AppModel on the manual executor with every service faked.
struct ModelHarness {
  std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
  std::shared_ptr<MemorySettingsStore> settingsStore = std::make_shared<MemorySettingsStore>();
  std::shared_ptr<FakeFilePanels> panels = std::make_shared<FakeFilePanels>();
  std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
  std::shared_ptr<FakeAIProvider> ai =
      std::make_shared<FakeAIProvider>(std::make_shared<ai::FakeModel>(std::string("{}")));
  std::shared_ptr<FakeGanttPDFWriter> pdfWriter = std::make_shared<FakeGanttPDFWriter>();
  std::unique_ptr<AppModel> model;

  explicit ModelHarness(FileReader reader = FileReader::system());
  // Drops the jobs still waiting: they hold model objects, which hold the executor.
  ~ModelHarness() { executor->stop(); }
  AppModel::Services services(FileReader reader) const;

  // Opens the paths and runs every job (the clock moved as needed) until nothing is left.
  std::vector<std::shared_ptr<OpenedFile>> open(std::vector<std::filesystem::path> urls);
  std::shared_ptr<OpenedFile> openOne(const std::filesystem::path& url);
};

// NAME C 10 and CITY C 10, records NAME0…NAME<n-1>, every `deletedEvery`th deleted (0: none).
std::string peopleTable(int count, int deletedEvery = 0);

// A Project XML plan of `tasks` tasks named "Task 1", "Task 2"…, with the plan's own name
// when one is given.
std::string planXML(int tasks, const std::string& name = "");
// The names in a folder, hidden ones too, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

}  // namespace vx::testing
