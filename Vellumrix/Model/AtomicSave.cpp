#include "Vellumrix/Model/AtomicSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace vx {
namespace {

// A hidden name beside the destination that no one else is using.
std::filesystem::path temporaryName(const std::filesystem::path& destination, std::uint64_t salt) {
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 8; ++i, salt /= 36) suffix += digits[salt % 36];
  // A name near the system's limit of 255 bytes leaves no room for more.
  std::string name = destination.filename().string();
  std::string hidden = name.size() > 200 ? ".vx-" + suffix : "." + name + ".vx-" + suffix;
  return destination.parent_path() / hidden;
}

// Where a write to `path` lands: the file its chain of links ends at. A loop or an unreadable
// link stops the walk, and that name is then replaced like a plain file.
std::filesystem::path followLinks(std::filesystem::path path) {
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) break;
    std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error || target.empty()) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

// No write permission at all, or none for this user. Bits are checked as well as access():
// the superuser may write anything, yet a file protected by its owner is still not replaced.
bool writeProtected(const std::filesystem::path& file, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return false;
  if ((status.st_mode & 0222) == 0) return true;
  return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

std::uint64_t randomSalt() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return generator();
}

}  // namespace

FileWriteError::FileWriteError(int errorNumber, std::filesystem::path path, std::filesystem::path landing)
    : std::system_error(errorNumber, std::generic_category(), path.string()),
      path_(std::move(path)),
      landing_(std::move(landing)) {}

AtomicFile::AtomicFile(std::filesystem::path destination)
    : destination_(std::move(destination)), target_(followLinks(destination_)) {
  if (destination_.filename().empty() || target_.filename().empty()) throw FileWriteError(EISDIR, destination_);
  // O_EXCL: never reuse a file someone else made; 0666 lets the kernel apply the umask.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = temporaryName(target_, randomSalt());
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno != EEXIST) break;
  }
  int error = errno;
  temporary_.clear();
  throw FileWriteError(error, destination_, target_);
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0) throw FileWriteError(EBADF, destination_);
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      discard();
      throw FileWriteError(error, destination_, target_);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void AtomicFile::commit() {
  if (fd_ < 0) throw FileWriteError(EBADF, destination_);
  struct stat existing {};
  bool replacing = ::stat(target_.c_str(), &existing) == 0;
  if (replacing && writeProtected(target_, existing)) {
    discard();
    throw WriteProtectedError(destination_);
  }
  int error = 0;
  if (replacing && S_ISREG(existing.st_mode) && ::fchmod(fd_, existing.st_mode & 07777) != 0) error = errno;
  if (error == 0 && ::fsync(fd_) != 0) error = errno;
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    discard();
    throw FileWriteError(error, destination_, target_);
  }
  temporary_.clear();
  // The rename itself lasts only once the folder is synced; a folder that cannot be opened
  // or synced leaves the file written all the same.
  std::filesystem::path folder = target_.parent_path().empty() ? "." : target_.parent_path();
  int folderFD = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFD >= 0) {
    ::fsync(folderFD);
    ::close(folderFD);
  }
}

void AtomicFile::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void saveAtomically(const std::filesystem::path& destination, std::string_view bytes) {
  AtomicFile file(destination);
  file.write(bytes);
  file.commit();
}

}  // namespace vx
