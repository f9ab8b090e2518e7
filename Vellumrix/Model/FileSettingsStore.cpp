#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Vellumrix/Model/AtomicSave.h"
#include "Vellumrix/Model/JSONFile.h"
#include "Vellumrix/Model/SettingsStore.h"

namespace vx {

std::optional<nlohmann::ordered_json> readJSONObject(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  auto json = nlohmann::ordered_json::parse(bytes.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return json;
}

FileSettingsStore::FileSettingsStore() : file_(defaultFile()) {}

std::filesystem::path FileSettingsStore::defaultFile() {
  // Only an absolute XDG_CONFIG_HOME counts, as the base directory rules say.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr ? home : "") / ".config";
  }
  return base / "Vellumrix" / "settings.json";
}

std::optional<std::string> FileSettingsStore::load() {
  auto json = readJSONObject(file_);
  if (!json) return std::nullopt;
  auto member = json->find("settings");
  if (member == json->end()) return std::nullopt;
  return member->dump();
}

void FileSettingsStore::save(std::string_view bytes) {
  auto value = nlohmann::ordered_json::parse(bytes, nullptr, false);
  if (value.is_discarded()) return;
  // Other members of the file stay as they were.
  nlohmann::ordered_json json = readJSONObject(file_).value_or(nlohmann::ordered_json::object());
  json["settings"] = std::move(value);
  try {
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    saveAtomically(file_, json.dump());
  } catch (const std::exception&) {
    // Settings that cannot be stored are not reported; the old file stays.
  }
}

}  // namespace vx
