#pragma once
// The desktop around the program: showing a file in the file manager and opening an address
// (a web page, a mail link) in the user's program for it. No shell is ever involved.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vx::platform {

class Workspace {
 public:
  virtual ~Workspace() = default;

  // A file manager window with the file selected (org.freedesktop.FileManager1), else the
  // file's folder opened. A file since moved or deleted is handed over all the same.
  virtual void revealInFileManager(const std::filesystem::path& file) = 0;
  virtual void openAddress(const std::string& address) = 0;

  // The process's workspace: QtWorkspace unless another was installed (tests install a fake).
  static Workspace& shared();
  static void install(std::shared_ptr<Workspace> workspace);
};

class QtWorkspace final : public Workspace {
 public:
  void revealInFileManager(const std::filesystem::path& file) override;
  void openAddress(const std::string& address) override;
};

class FakeWorkspace final : public Workspace {
 public:
  void revealInFileManager(const std::filesystem::path& file) override { revealed.push_back(file); }
  void openAddress(const std::string& address) override { opened.push_back(address); }

  std::vector<std::filesystem::path> revealed;
  std::vector<std::string> opened;
};

// "file:///…" with every byte of the path that is not plain ASCII percent-encoded.
std::string fileURL(const std::filesystem::path& path);

}  // namespace vx::platform
