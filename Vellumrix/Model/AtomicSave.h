#pragma once
// The one way the program writes a file: settings, exports, the Gantt PDF and the update
// engine's state all go through here. The bytes go to a temporary file beside the destination,
// are synced, and the temporary file is renamed over the destination, so the destination is
// either the old file or the complete new one, never half of either. A replaced file keeps its
// mode; a new one gets 0666 less the umask. A symbolic link is written through: its target is
// replaced and the link stays. A file the user may not write is not replaced. On failure the
// old file stays and no temporary file is left.
//
// The temporary file has no name until it is complete, so a process killed part-way leaves
// nothing behind. Where it must have a name (a file system without unnamed files, or a writer
// that opens a path), the name is hidden and carries the writer's process id, and the writer
// holds a lock on it; every save removes such names in its folder whose writer is gone.

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vx {

// A file that could not be written, with the system's error number, the destination and where
// the write was to land: the destination's link target when it is a link, whose folder may be
// the one missing.
class FileWriteError : public std::system_error {
 public:
  FileWriteError(int errorNumber, std::filesystem::path path, std::filesystem::path landing = {});
  int errorNumber() const { return code().value(); }
  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& landing() const { return landing_.empty() ? path_ : landing_; }
  // Whether the write was to land elsewhere than at the path given, through a link.
  bool throughLink() const { return !landing_.empty() && landing_ != path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path landing_;
};

// A file the user has write-protected (or may not write), which is therefore not replaced.
class WriteProtectedError : public FileWriteError {
 public:
  explicit WriteProtectedError(std::filesystem::path path) : FileWriteError(EACCES, std::move(path)) {}
};

// Writes a file in pieces; nothing reaches the destination until commit(). Throws
// FileWriteError. Destroying it uncommitted removes the temporary file.
class AtomicFile {
 public:
  // `named`: the temporary file gets its hidden name at once, for a writer that opens a path.
  enum class Naming { unnamed, named };
  explicit AtomicFile(std::filesystem::path destination, Naming naming = Naming::unnamed);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  void write(std::string_view bytes);
  // Syncs, sets the mode, renames into place and syncs the folder.
  void commit();

  const std::filesystem::path& destination() const { return destination_; }
  // The error of a write to this file that failed for the system's reason `errorNumber`.
  FileWriteError failure(int errorNumber) const { return FileWriteError(errorNumber, destination_, target_); }
  // Empty until commit() for an unnamed temporary file.
  const std::filesystem::path& temporaryPath() const { return temporary_; }

 private:
  bool openUnnamed();
  void openNamed();
  int giveName() noexcept;
  void discard() noexcept;

  std::filesystem::path destination_;
  std::filesystem::path target_;  // the destination with its links followed
  std::filesystem::path temporary_;
  int fd_ = -1;
};

// The whole file at once. Throws FileWriteError.
void saveAtomically(const std::filesystem::path& destination, std::string_view bytes);

}  // namespace vx
