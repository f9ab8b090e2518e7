#pragma once

#include <filesystem>
#include <system_error>

namespace vx {

// A file that cannot be read at all (missing, refused, not a regular file, an I/O error),
// carrying the system's error number and the path. Distinct from a file whose content is
// damaged, which each reader reports in its own error type.
class FileReadError : public std::system_error {
 public:
  FileReadError(int errorNumber, std::filesystem::path path);

  int errorNumber() const { return code().value(); }
  const std::filesystem::path& path() const { return path_; }
  // The file is there but may not be read (EACCES or EPERM).
  bool isPermissionDenied() const;

 private:
  std::filesystem::path path_;
};

// A file that changed on disk while it was read or after, so that what was read of it no longer
// holds together (its error number is ESTALE).
class FileChangedError : public FileReadError {
 public:
  explicit FileChangedError(std::filesystem::path path);
};

}  // namespace vx
