#pragma once
// A private folder for the program's own temporary files (the database an SQLite export
// builds): made with mkdtemp under the temporary directory, readable by its owner only, and
// removed with everything in it when this object goes, on every path.

#include <filesystem>

namespace vx {

class TemporaryFolder {
 public:
  // Throws std::filesystem::filesystem_error when no folder can be made.
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // Absolute.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vx
