#pragma once
// Where the persisted settings live: one data value (the bytes of a JSON object) under the key
// "settings". The program uses FileSettingsStore; tests use MemorySettingsStore.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored bytes, or none when nothing is stored (or it cannot be read).
  virtual std::optional<std::string> load() = 0;
  // Stores the bytes; a store that cannot be written keeps what it had. Never throws.
  virtual void save(std::string_view bytes) = 0;
};

class MemorySettingsStore final : public SettingsStore {
 public:
  MemorySettingsStore() = default;
  explicit MemorySettingsStore(std::optional<std::string> bytes) : bytes(std::move(bytes)) {}

  std::optional<std::string> load() override { return bytes; }
  void save(std::string_view data) override {
    bytes = std::string(data);
    ++saves;
  }

  std::optional<std::string> bytes;
  int saves = 0;
};

// $XDG_CONFIG_HOME/Vellumrix/settings.json (else ~/.config/Vellumrix/settings.json): a JSON
// object whose member "settings" is the stored object; other members are kept. Written through
// the atomic-save helper, so a crash never leaves half a file.
class FileSettingsStore final : public SettingsStore {
 public:
  // The file under the user's configuration folder.
  FileSettingsStore();
  explicit FileSettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

  static std::filesystem::path defaultFile();
  const std::filesystem::path& file() const { return file_; }

  std::optional<std::string> load() override;
  void save(std::string_view bytes) override;

 private:
  std::filesystem::path file_;
};

}  // namespace vx
