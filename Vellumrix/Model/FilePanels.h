#pragma once
// The open and save panels the model asks for. The program's adapter runs Qt's file dialogs
// modally (a nested event loop: loads and opens may land while a panel is up); tests hand in
// FakeFilePanels. Paths go both ways as bytes.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// What a save panel allows: a described type and its extension (without the point).
struct SaveType {
  std::string description;  // "CSV Text"
  std::string extension;    // "csv"

  friend bool operator==(const SaveType&, const SaveType&) = default;
};

class FilePanels {
 public:
  virtual ~FilePanels() = default;

  // Files and folders, several at once, any type. Empty when cancelled.
  virtual std::vector<std::filesystem::path> openFilesAndFolders(const std::string& message,
                                                                 const std::string& prompt) = 0;
  // One folder, starting in `directory`. None when cancelled.
  virtual std::optional<std::filesystem::path> chooseFolder(const std::string& message, const std::string& prompt,
                                                            const std::filesystem::path& directory) = 0;
  // A file to save, starting in `directory` and proposing `name`; creating folders allowed. The
  // name given back always ends in the type's extension (withExtension), added before the panel
  // asks whether to replace an existing file. None when cancelled.
  virtual std::optional<std::filesystem::path> save(const std::filesystem::path& directory,
                                                    const std::filesystem::path& proposedName,
                                                    const SaveType& type) = 0;
  // A warning with no window under it, for when the program's windows are gone; returns once
  // the user has read it.
  virtual void alert(const std::string& title, const std::string& message) = 0;

  // `name` as typed, with "." and the extension added unless it already ends in them (in any
  // case). So a typed "CUSTOMER.DBF" becomes "CUSTOMER.DBF.csv" and can never replace the
  // table it was exported from.
  static std::filesystem::path withExtension(const std::filesystem::path& name, std::string_view extension);
};

// Panels for tests: each answers with what the test set, and may run `whileOpen` first, as
// the nested event loop of a real panel lets other work land.
class FakeFilePanels final : public FilePanels {
 public:
  enum class Kind { openFilesAndFolders, chooseFolder, save };
  struct Request {
    Kind kind;
    std::string message;
    std::string prompt;
    std::filesystem::path path;  // the folder a chooseFolder starts in, the name a save proposes
    std::optional<SaveType> type;
    std::filesystem::path directory;  // the folder a save starts in
  };
  struct Alert {
    std::string title;
    std::string message;
    friend bool operator==(const Alert&, const Alert&) = default;
  };

  std::vector<std::filesystem::path> openFilesAndFolders(const std::string& message,
                                                         const std::string& prompt) override;
  std::optional<std::filesystem::path> chooseFolder(const std::string& message, const std::string& prompt,
                                                    const std::filesystem::path& directory) override;
  std::optional<std::filesystem::path> save(const std::filesystem::path& directory,
                                            const std::filesystem::path& proposedName, const SaveType& type) override;
  void alert(const std::string& title, const std::string& message) override;

  std::vector<std::filesystem::path> openAnswer;       // empty: cancelled
  std::optional<std::filesystem::path> folderAnswer;  // none: cancelled
  std::optional<std::filesystem::path> saveAnswer;    // none: cancelled
  std::function<void()> whileOpen;
  std::vector<Request> requests;
  std::vector<Alert> alerts;
};

}  // namespace vx
