#include "Vellumrix/Model/AtomicSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <random>

namespace vx {
namespace {

// Distinctive enough that no one names a file of their own so: such files are removed.
constexpr std::string_view marker = ".vellumrix-";
constexpr std::size_t saltLength = 8;

// A hidden name beside the destination that no one else is using. It carries the writer's
// process id, so that a later save can tell a leftover from a file still being written.
std::filesystem::path temporaryName(const std::filesystem::path& destination, std::uint64_t salt) {
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix = std::to_string(::getpid()) + "-";
  for (std::size_t i = 0; i < saltLength; ++i, salt /= 36) suffix += digits[salt % 36];
  // A name near the system's limit of 255 bytes leaves no room for more.
  std::string name = destination.filename().string();
  std::string hidden = (name.size() > 200 ? std::string(marker) : "." + name + std::string(marker)) + suffix;
  return destination.parent_path() / hidden;
}

// The writer's process id in a name temporaryName() made; none for any other name.
std::optional<pid_t> writerOf(std::string_view name) {
  std::size_t at = name.rfind(marker);
  if (!name.starts_with('.') || at == std::string_view::npos) return std::nullopt;
  std::string_view rest = name.substr(at + marker.size());
  std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || rest.size() - dash - 1 != saltLength) return std::nullopt;
  for (char c : rest.substr(dash + 1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return std::nullopt;
  }
  pid_t pid = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (error != std::errc() || end != rest.data() + dash || pid <= 0) return std::nullopt;
  return pid;
}

// The lock a writer holds on its temporary file for as long as it lives. It belongs to the open
// file, not the process, so the database library's own locks on the file, on other bytes, are
// left alone; and it reaches writers the process id cannot: another machine on a shared folder,
// another process namespace.
struct flock writerLock(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  return lock;
}

// A file system without locks leaves the process id to decide.
void holdWriterLock(int fd) {
  struct flock lock = writerLock(F_WRLCK);
  ::fcntl(fd, F_OFD_SETLK, &lock);
}

bool writerGone(int folder, const char* name, pid_t pid) {
  if (::kill(pid, 0) == 0 || errno != ESRCH) return false;
  int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  struct flock lock = writerLock(F_RDLCK);
  bool gone = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
              !(::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK);
  ::close(fd);
  return gone;
}

// What a killed or crashed save of this program left in the folder. Only names of its own
// pattern whose writer is gone are touched.
void removeLeftovers(const std::filesystem::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  int fd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    std::optional<pid_t> writer = writerOf(entry->d_name);
    if (writer && writerGone(fd, entry->d_name, *writer)) ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(listing);
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
  return file.parent_path().empty() ? "." : file.parent_path();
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

AtomicFile::AtomicFile(std::filesystem::path destination, Naming naming)
    : destination_(std::move(destination)), target_(followLinks(destination_)) {
  if (destination_.filename().empty() || target_.filename().empty()) throw FileWriteError(EISDIR, destination_);
  removeLeftovers(folderOf(target_));
  if (!openUnnamed()) {
    openNamed();
  } else if (int error = naming == Naming::named ? giveName() : 0; error != 0) {
    discard();
    throw failure(error);
  }
}

// An unnamed file in the destination's folder, where the file system makes them and the
// process's open files can be reached to give it a name.
bool AtomicFile::openUnnamed() {
  static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
  if (!linkable) return false;
  // 0666 lets the kernel apply the umask.
  fd_ = ::open(folderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  holdWriterLock(fd_);
  return true;
}

void AtomicFile::openNamed() {
  // O_EXCL: never reuse a file someone else made.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = temporaryName(target_, randomSalt());
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return holdWriterLock(fd_);
    if (errno != EEXIST) break;
  }
  int error = errno;
  temporary_.clear();
  throw failure(error);
}

// Links the unnamed file in under a hidden name; gives the system's error, or 0.
int AtomicFile::giveName() noexcept {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path name = temporaryName(target_, randomSalt());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = std::move(name);
      return 0;
    }
    if (errno != EEXIST) break;
  }
  return errno;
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
      throw failure(error);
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
  if (error == 0 && temporary_.empty()) error = giveName();
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    discard();
    throw failure(error);
  }
  temporary_.clear();
  // The rename itself lasts only once the folder is synced; a folder that cannot be opened
  // or synced leaves the file written all the same.
  int folderFD = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
