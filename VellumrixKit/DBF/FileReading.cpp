#include "VellumrixKit/DBF/FileReading.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <optional>
#include <utility>

#include "VellumrixKit/DBF/FileReadError.h"
#include "VellumrixKit/DBF/MappingGuard.h"

namespace vx::FileReading {
namespace {

// An open descriptor that closes itself.
constexpr std::size_t keptDescriptorSize = std::size_t{16} << 20;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

[[noreturn]] void failNotRegular(const struct stat& info, const std::filesystem::path& path) {
  throw FileReadError(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, path);
}

// Opens a regular file read-only; symbolic links the user chose are followed. A device is
// turned away before it is opened (opening some has effects); O_NONBLOCK keeps a FIFO swapped
// in meanwhile from hanging the open, and fstat checks what was really opened.
Descriptor openRegular(const std::filesystem::path& path, struct stat& info) {
  if (::stat(path.c_str(), &info) != 0) throw FileReadError(errno, path);
  if (!S_ISREG(info.st_mode)) failNotRegular(info, path);
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw FileReadError(errno, path);
  Descriptor d(fd);
  if (::fstat(fd, &info) != 0) throw FileReadError(errno, path);
  if (!S_ISREG(info.st_mode)) failNotRegular(info, path);
  return d;
}

// Reads until limit bytes or the end of the file; a file that shrank meanwhile gives less.
std::size_t readInto(int fd, char* buffer, std::size_t limit, const std::filesystem::path& path) {
  std::size_t done = 0;
  while (done < limit) {
    ssize_t n = ::read(fd, buffer + done, limit - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileReadError(errno, path);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool isLocalFileSystem(unsigned long type) {
  constexpr std::array<unsigned long, 5> local = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC,
                                                  F2FS_SUPER_MAGIC, 0x5346544E /* NTFS3 */};
  return std::find(local.begin(), local.end(), type) != local.end();
}

std::string readSmallFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The block device behind st_dev must be fixed (removable 0) and not sit on a USB bus.
bool isFixedInternalDevice(dev_t device) {
  std::error_code ec;
  std::filesystem::path link = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::filesystem::path node = std::filesystem::canonical(link, ec);
  if (ec) return false;
  if (node.string().find("/usb") != std::string::npos) return false;
  // A partition has no removable flag of its own; its disk is the folder above.
  std::filesystem::path disk = std::filesystem::exists(node / "partition", ec) ? node.parent_path() : node;
  return readSmallFile(disk / "removable") == "0";
}

bool canMapDescriptor(int fd, const struct stat& info) {
  struct statfs volume {};
  if (::fstatfs(fd, &volume) != 0) return false;
  if (!isLocalFileSystem(static_cast<unsigned long>(volume.f_type))) return false;
  return isFixedInternalDevice(info.st_dev);
}

FileBytes readWhole(int fd, std::size_t size, const std::filesystem::path& path) {
  auto buffer = std::make_unique_for_overwrite<char[]>(size);
  std::size_t got = readInto(fd, buffer.get(), size, path);
  return FileBytes::adoptBuffer(std::move(buffer), got);
}

}  // namespace

std::string upperCased(std::string_view s) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

namespace {

std::string lower(std::string_view s) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

std::string capitalised(std::string_view s) {
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  if (u.isEmpty()) return std::string(s);
  int32_t firstLength = U16_LENGTH(u.char32At(0));
  icu::UnicodeString first = u.tempSubString(0, firstLength);
  std::string out;
  first.toUpper(icu::Locale::getRoot()).append(u.tempSubString(firstLength)).toUTF8String(out);
  return out;
}

}  // namespace

namespace {

FileBytes::Origin originOf(const std::filesystem::path& path, const struct stat& info) {
  return {path, static_cast<std::int64_t>(info.st_size), info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
}

// A mapping the guard watches, so that the file shrinking under it cannot end the process;
// none when the guard is full or the file cannot be mapped.
std::optional<FileBytes> guardedMapping(Descriptor& d, std::size_t size) {
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, d.get(), 0);
  if (address == MAP_FAILED) return std::nullopt;
  int slot = MappingGuard::add(address, size);
  if (slot < 0) {
    ::munmap(address, size);
    return std::nullopt;
  }
  // A large table keeps its descriptor, for passes over every record (FileBytes::copy); a
  // small one is quicker to touch than to read again, and a folder may bring thousands.
  return FileBytes::adoptMapping(address, size, size >= keptDescriptorSize ? d.release() : -1, slot);
}

FileBytes readOpened(Descriptor& d, const struct stat& info, const std::filesystem::path& path) {
  auto size = static_cast<std::size_t>(info.st_size);
  if (size == 0) return FileBytes(std::string());
  if (canMapDescriptor(d.get(), info)) {
    if (auto mapped = guardedMapping(d, size)) return std::move(*mapped);
  }
  return readWhole(d.get(), size, path);
}

}  // namespace

FileBytes read(const std::filesystem::path& path) {
  struct stat info {};
  Descriptor d = openRegular(path, info);
  FileBytes bytes = readOpened(d, info, path);
  bytes.setOrigin(originOf(path, info));
  if (bytes.size() != static_cast<std::size_t>(info.st_size)) bytes.noteChanged();  // it shrank while read
  return bytes;
}

std::string readPrefix(const std::filesystem::path& path, std::size_t limit) {
  struct stat info {};
  Descriptor d = openRegular(path, info);
  std::string bytes(std::min(limit, static_cast<std::size_t>(info.st_size)), '\0');
  bytes.resize(readInto(d.get(), bytes.data(), bytes.size(), path));
  return bytes;
}

bool canMap(const std::filesystem::path& path) {
  try {
    struct stat info {};
    Descriptor d = openRegular(path, info);
    return canMapDescriptor(d.get(), info);
  } catch (const FileReadError&) {
    return false;
  }
}

std::vector<std::string> companionNames(std::string_view base, std::string_view extension) {
  const std::array<std::string, 3> bases = {std::string(base), upperCased(base), lower(base)};
  const std::array<std::string, 3> extensions = {std::string(extension), upperCased(extension), capitalised(extension)};
  std::vector<std::string> names;
  for (const auto& b : bases) {
    for (const auto& e : extensions) {
      std::string name = b + "." + e;
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
  }
  return names;
}

}  // namespace vx::FileReading
