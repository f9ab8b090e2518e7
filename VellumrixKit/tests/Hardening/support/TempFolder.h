#pragma once

#include <filesystem>
#include <string_view>

namespace vx::hardening {

// A private folder under the temp directory, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Creates or replaces a file with these bytes.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vx::hardening
