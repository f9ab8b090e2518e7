#pragma once
// The model's open and save panels as Qt's file dialogs, run modally over the active window.
// Qt's own dialog (not the desktop's) is used: only it can be told that a chosen folder is an
// answer rather than a place to go into. Paths come back as the bytes Qt encodes them to.

#include "Vellumrix/Model/FilePanels.h"

namespace vx::platform {

class QtFilePanels final : public FilePanels {
 public:
  std::vector<std::filesystem::path> openFilesAndFolders(const std::string& message, const std::string& prompt) override;
  std::optional<std::filesystem::path> chooseFolder(const std::string& message, const std::string& prompt,
                                                    const std::filesystem::path& directory) override;
  std::optional<std::filesystem::path> save(const std::filesystem::path& directory,
                                            const std::filesystem::path& proposedName, const SaveType& type) override;
  void alert(const std::string& title, const std::string& message) override;
};

}  // namespace vx::platform
