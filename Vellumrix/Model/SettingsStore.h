#pragma once
// Where the persisted settings live: one data value (the bytes of a JSON object) under the key
// "settings". The program uses FileSettingsStore; tests use MemorySettingsStore.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Vellumrix/Model/AtomicSave.h"

namespace vx {

// What a save did besides storing, for the user to hear about.
struct SettingsSaveResult {
  // The stored settings could not be used as they stood and were first moved here.
  std::optional<std::filesystem::path> keptAside;
  // Why the settings were not stored; none when they were.
  std::optional<FileWriteError> failure;
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored bytes, or none when nothing is stored or what is stored cannot be used.
  virtual std::optional<std::string> load() = 0;
  // What load() gave cannot be used as settings: the next save keeps it aside first rather
  // than replace it.
  virtual void reject() {}
  // Stores the bytes; a store that cannot be written keeps what it had. Never throws.
  virtual SettingsSaveResult save(std::string_view bytes) = 0;
};

class MemorySettingsStore final : public SettingsStore {
 public:
  MemorySettingsStore() = default;
  explicit MemorySettingsStore(std::optional<std::string> bytes) : bytes(std::move(bytes)) {}

  std::optional<std::string> load() override { return bytes; }
  void reject() override { rejected = true; }
  SettingsSaveResult save(std::string_view data) override {
    ++saves;
    if (failure) return {std::nullopt, failure};
    bytes = std::string(data);
    return {};
  }

  std::optional<std::string> bytes;
  int saves = 0;
  bool rejected = false;
  std::optional<FileWriteError> failure;  // set by a test: every save fails with it
};

// $XDG_CONFIG_HOME/Vellumrix/settings.json (else ~/.config/Vellumrix/settings.json): a JSON
// object whose member "settings" is the stored object; other members are kept. Written through
// the atomic-save helper, so a crash never leaves half a file. A file that cannot be used as
// it stands (unreadable, damaged, not a regular file, or rejected) is never replaced: the
// save that would replace it first renames it to settings.json.unreadable (or
// settings.json.unreadable.2, .3…); when it cannot be moved, nothing is saved.
class FileSettingsStore final : public SettingsStore {
 public:
  // The file under the user's configuration folder.
  FileSettingsStore();
  explicit FileSettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

  static std::filesystem::path defaultFile();
  const std::filesystem::path& file() const { return file_; }

  std::optional<std::string> load() override;
  void reject() override { rejected_ = true; }
  SettingsSaveResult save(std::string_view bytes) override;

 private:
  std::filesystem::path file_;
  bool rejected_ = false;
};

}  // namespace vx
