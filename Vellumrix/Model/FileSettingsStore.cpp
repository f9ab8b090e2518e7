#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Vellumrix/Model/AtomicSave.h"
#include "Vellumrix/Model/JSONFile.h"
#include "Vellumrix/Model/SettingsStore.h"

namespace vx {

namespace {

// Renames the file (a link itself, not its target) to a free name beside it and returns that
// name. Throws FileWriteError.
std::filesystem::path keepAside(const std::filesystem::path& file) {
  const std::string base = file.filename().string() + ".unreadable";
  for (int number = 1; number < 1000; ++number) {
    std::filesystem::path aside = file.parent_path() / (number == 1 ? base : base + "." + std::to_string(number));
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) throw FileWriteError(errno, file);
    // A file system without the no-replace flag: look first, then rename.
    struct stat taken {};
    if (::lstat(aside.c_str(), &taken) == 0) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    throw FileWriteError(errno, file);
  }
  throw FileWriteError(EEXIST, file);
}

}  // namespace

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
  auto contents = readJSONFile(file_);
  if (contents.state == JSONFileContents::State::unusable) rejected_ = true;
  if (contents.state != JSONFileContents::State::object) return std::nullopt;
  auto member = contents.object.find("settings");
  if (member == contents.object.end()) return std::nullopt;
  return member->dump();
}

SettingsSaveResult FileSettingsStore::save(std::string_view bytes) {
  auto value = parseBoundedJSON(bytes);
  if (value.is_discarded()) return {};
  // Read again: the file may have changed since the start. Its other members stay as they were.
  auto contents = readJSONFile(file_);
  using State = JSONFileContents::State;
  if (contents.state == State::missing) rejected_ = false;
  const bool replaceable = contents.state == State::missing || (contents.state == State::object && !rejected_);
  nlohmann::ordered_json json =
      contents.state == State::object && replaceable ? std::move(contents.object) : nlohmann::ordered_json::object();
  json["settings"] = std::move(value);
  SettingsSaveResult result;
  try {
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    // A folder in the file's place is someone's folder, not a damaged file: left where it is.
    if (std::filesystem::is_directory(file_, ignored)) throw FileWriteError(EISDIR, file_);
    if (!replaceable) {
      result.keptAside = keepAside(file_);
      rejected_ = false;
    }
    saveAtomically(file_, json.dump());
  } catch (const FileWriteError& e) {
    result.failure = e;
  } catch (const std::exception&) {
    result.failure = FileWriteError(EIO, file_);
  }
  return result;
}

}  // namespace vx
