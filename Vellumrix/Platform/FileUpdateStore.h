#pragma once
// The update engine's memory between runs: updates.json beside the settings file, written
// through the atomic-save helper. It is a file of its own so the engine never touches the
// user's settings.

#include <filesystem>
#include <optional>

#include "UpdateBanner/Engine/UpdateStore.h"

namespace vx::platform {

class FileUpdateStore final : public updateengine::UpdateStore {
 public:
  // The file beside the settings in the user's configuration folder.
  FileUpdateStore();
  explicit FileUpdateStore(std::filesystem::path file) : file_(std::move(file)) {}

  static std::filesystem::path defaultFile();
  const std::filesystem::path& file() const { return file_; }

  // A missing, unreadable or malformed file is an empty record; a member of the wrong type is
  // left out.
  updateengine::UpdateRecord load() override;
  // A record that cannot be written is kept for this run and the failure goes to the system log.
  void save(const updateengine::UpdateRecord& record) override;

 private:
  std::filesystem::path file_;
  std::optional<updateengine::UpdateRecord> unsaved_;
};

}  // namespace vx::platform
