/*
 * Turns an update record into a JSON object and back. A record whose write failed is parked in
 * unsaved_, which load prefers to the file until a later save succeeds. Nothing locks unsaved_, so
 * load and save on one store must not overlap.
 */
#include "Vellumrix/Platform/FileUpdateStore.h"

#include <syslog.h>

#include "Vellumrix/Model/AtomicSave.h"
#include "Vellumrix/Model/JSONFile.h"
#include "Vellumrix/Model/SettingsStore.h"

namespace vx::platform {

FileUpdateStore::FileUpdateStore() : file_(defaultFile()) {}

std::filesystem::path FileUpdateStore::defaultFile() {
  return FileSettingsStore::defaultFile().parent_path() / "updates.json";
}

updateengine::UpdateRecord FileUpdateStore::load() {
  if (unsaved_) return *unsaved_;
  updateengine::UpdateRecord record;
  const auto json = readJSONObject(file_);
  if (!json) return record;
  if (auto skipped = json->find("skippedVersion"); skipped != json->end() && skipped->is_string()) {
    record.skippedVersion = skipped->get<std::string>();
  }
  // Whole seconds since 1970; booleans are not numbers here. A time the clock cannot hold
  // counts as never checked.
  if (auto last = json->find("lastCheck"); last != json->end() && last->is_number_integer()) {
    using Clock = std::chrono::system_clock;
    // Rounded inwards, so that converting to the clock's finer ticks cannot overflow: a 64-bit
    // nanosecond clock ends at 9223372036.85 s, which gives 9223372036.
    constexpr auto earliest = std::chrono::ceil<std::chrono::seconds>(Clock::time_point::min().time_since_epoch());
    constexpr auto latest = std::chrono::floor<std::chrono::seconds>(Clock::time_point::max().time_since_epoch());
    // Unsigned values are compared as such: 18446744073709551615 read as signed would be -1 and
    // pass.
    const bool inRange = last->is_number_unsigned() ? last->get<std::uint64_t>() <= std::uint64_t(latest.count())
                                                    : last->get<std::int64_t>() >= earliest.count() &&
                                                          last->get<std::int64_t>() <= latest.count();
    if (inRange) record.lastCheck = Clock::time_point(std::chrono::seconds(last->get<std::int64_t>()));
  }
  return record;
}

void FileUpdateStore::save(const updateengine::UpdateRecord& record) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (record.skippedVersion) json["skippedVersion"] = *record.skippedVersion;
  if (record.lastCheck) {
    // The fraction is cut off, so a reloaded time can be up to a second off the saved one.
    json["lastCheck"] = std::chrono::duration_cast<std::chrono::seconds>(record.lastCheck->time_since_epoch()).count();
  }
  try {
    // A folder that cannot be made shows up as a failed write below, which is reported there.
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    saveAtomically(file_, json.dump(2) + "\n");
    unsaved_.reset();
  } catch (const std::exception& e) {
    // The file may still hold the older record, so load must answer from this copy.
    unsaved_ = record;
    syslog(LOG_WARNING, "Vellumrix: the update state couldn't be saved: %s", e.what());
  }
}

}  // namespace vx::platform
