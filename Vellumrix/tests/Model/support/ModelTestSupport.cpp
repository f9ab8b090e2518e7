/*
 * Builds inputs for the model tests and drives the model to a settled state. The harness shares
 * its fakes with the AppModel by pointer, so a test can script and read the same objects the model
 * works with. Its open calls start the work, then settle the executor, so the results are ready on
 * return.
 */
#include "support/ModelTestSupport.h"

#include <algorithm>

#include "Vellumrix/Model/Localization.h"
#include "VellumrixKit/Plan/ProjectXMLReader.h"

namespace vx::testing {
namespace {

// Every model test reads numbers in en_US, whatever the machine's locale.
const bool pinned = (setTextLocale("en_US"), true);

}  // namespace

GeneratedTable::GeneratedTable(std::int64_t count)
    : count_(count), columns_{{"NAME", ColumnKind::text, "C 20"}, {"N", ColumnKind::integer, "I 4"}} {}

CellValue GeneratedTable::cell(std::int64_t row, std::int64_t column) const {
  // Bounds come before the column. With count 30, row 10 reads "match 10" and 20, while row 30 is
  // null.
  if (row < 0 || row >= count_) return CellValue::null();
  if (column == 1) return CellValue::ofInteger(count_ - row);
  if (column != 0) return CellValue::null();
  return CellValue::ofText(row % 10 == 0 ? "match " + std::to_string(row) : "row " + std::to_string(row));
}

ModelHarness::ModelHarness(FileReader reader) {
  (void)pinned;
  // Made in the body, once the member initialisers have built the fakes that services() hands
  // over.
  model = std::make_unique<AppModel>(services(std::move(reader)));
}

AppModel::Services ModelHarness::services(FileReader reader) const {
  return {executor, settingsStore, panels, pasteboard, ai, pdfWriter, std::move(reader)};
}

std::vector<std::shared_ptr<OpenedFile>> ModelHarness::open(std::vector<std::filesystem::path> urls) {
  model->open(std::move(urls));
  executor->settle();
  return model->files();
}

std::shared_ptr<OpenedFile> ModelHarness::openOne(const std::filesystem::path& url) {
  auto file = model->open(url, std::nullopt);
  executor->settle();
  return file;
}

std::string peopleTable(int count, int deletedEvery) {
  std::vector<std::vector<std::string>> records;
  for (int i = 0; i < count; ++i) {
    std::string name = "NAME" + std::to_string(i);
    // With deletedEvery 3, records 2, 5, 8… get the star. The zero test must come first, since i %
    // 0 is undefined.
    if (deletedEvery > 0 && i % deletedEvery == deletedEvery - 1) name = "*" + name;
    records.push_back({name, "CITY" + std::to_string(i % 3)});
  }
  return dbfBytes({{"NAME", 'C', 10}, {"CITY", 'C', 10}}, records);
}

std::string planXML(int tasks, const std::string& name) {
  std::string xml = "<?xml version=\"1.0\"?>\n<Project xmlns=\"";
  xml.append(ProjectXMLReader::projectNamespace).append("\">");
  // The name goes in unescaped, so callers pass text that is already valid XML.
  if (!name.empty()) xml.append("<Name>").append(name).append("</Name>");
  xml += "<Tasks>";
  for (int i = 1; i <= tasks; ++i) {
    std::string n = std::to_string(i);
    xml.append("<Task><UID>").append(n).append("</UID><ID>").append(n).append("</ID><Name>Task ").append(n);
    xml += "</Name></Task>";
  }
  return xml + "</Tasks></Project>\n";
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order; sorting makes lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vx::testing
