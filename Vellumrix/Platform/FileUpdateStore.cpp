#include "Vellumrix/Platform/FileUpdateStore.h"

#include <syslog.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Vellumrix/Model/AtomicSave.h"
#include "Vellumrix/Model/SettingsStore.h"

namespace vx::platform {
namespace {

using Clock = std::chrono::system_clock;

std::optional<nlohmann::json> readObject(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  auto json = nlohmann::json::parse(bytes.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return json;
}

}  // namespace

FileUpdateStore::FileUpdateStore() : file_(defaultFile()) {}

std::filesystem::path FileUpdateStore::defaultFile() {
  return FileSettingsStore::defaultFile().parent_path() / "updates.json";
}

updateengine::UpdateRecord FileUpdateStore::load() {
  if (unsaved_) return *unsaved_;
  updateengine::UpdateRecord record;
  const auto json = readObject(file_);
  if (!json) return record;
  if (auto skipped = json->find("skippedVersion"); skipped != json->end() && skipped->is_string()) {
    record.skippedVersion = skipped->get<std::string>();
  }
  // Whole seconds since 1970; booleans are not numbers here.
  if (auto last = json->find("lastCheck"); last != json->end() && last->is_number_integer()) {
    record.lastCheck = Clock::time_point(std::chrono::seconds(last->get<std::int64_t>()));
  }
  return record;
}

void FileUpdateStore::save(const updateengine::UpdateRecord& record) {
  nlohmann::json json = nlohmann::json::object();
  if (record.skippedVersion) json["skippedVersion"] = *record.skippedVersion;
  if (record.lastCheck) {
    json["lastCheck"] = std::chrono::duration_cast<std::chrono::seconds>(record.lastCheck->time_since_epoch()).count();
  }
  try {
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    saveAtomically(file_, json.dump(2) + "\n");
    unsaved_.reset();
  } catch (const std::exception& e) {
    unsaved_ = record;
    syslog(LOG_WARNING, "Vellumrix: the update state couldn't be saved: %s", e.what());
  }
}

}  // namespace vx::platform
