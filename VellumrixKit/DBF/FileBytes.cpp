/*
 * Holds file content behind a shared owner and a view of it, whether it came as a string, a heap
 * block or a mapping. Copies of an object share one status, so an origin set or a change noted
 * through one copy shows in the others. changed() joins that flag with the guard's mark for the
 * mapping; checkOnDisk() first compares a new stat with the origin.
 */
#include "VellumrixKit/DBF/FileBytes.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "VellumrixKit/DBF/MappingGuard.h"

namespace vx {

FileBytes::FileBytes(std::string bytes) {
  auto owned = std::make_shared<const std::string>(std::move(bytes));
  // The view points into the shared string, which stays where it is when the pointer to it moves
  // on to owner_.
  view_ = *owned;
  owner_ = std::move(owned);
}

std::size_t FileBytes::copy(std::size_t offset, char* into, std::size_t length) const {
  if (offset >= view_.size()) return 0;
  // The check above keeps this subtraction from wrapping: of 10 bytes, offset 8 and length 5 give
  // 2.
  length = std::min(length, view_.size() - offset);
  std::size_t done = 0;
  while (descriptor_ >= 0 && done < length) {
    ssize_t n = ::pread(descriptor_, into + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) noteChanged();  // the file is shorter than its mapping
    if (n <= 0) break;          // the mapping has the rest, or will say why it has not
    done += static_cast<std::size_t>(n);
  }
  std::memcpy(into + done, view_.data() + offset + done, length - done);
  return length;
}

void FileBytes::setOrigin(Origin origin) { status_->origin = std::move(origin); }

const std::optional<FileBytes::Origin>& FileBytes::origin() const { return status_->origin; }

void FileBytes::noteChanged() const {
  status_->changed.store(true);
  MappingGuard::noteChange();
}

bool FileBytes::changed() const {
  return status_->changed.load(std::memory_order_acquire) || MappingGuard::faulted(status_->guardSlot);
}

bool FileBytes::checkOnDisk() const {
  if (!status_->origin) return changed();
  struct stat now {};
  const Origin& was = *status_->origin;
  if (::stat(was.path.c_str(), &now) != 0 || now.st_size != was.size ||
      now.st_mtim.tv_sec * 1'000'000'000LL + now.st_mtim.tv_nsec != was.modified) {
    noteChanged();
  }
  return changed();
}

FileBytes FileBytes::adoptMapping(const void* address, std::size_t size, int descriptor, int guardSlot) {
  FileBytes b;
  b.owner_ = std::shared_ptr<const void>(address, [size, descriptor, guardSlot](const void* p) {
    // The slot goes first: once unmapped, the addresses may be reused, and a fault there would be
    // taken for this mapping's.
    MappingGuard::remove(guardSlot);
    munmap(const_cast<void*>(p), size);
    if (descriptor >= 0) ::close(descriptor);
  });
  b.descriptor_ = descriptor;
  b.status_->guardSlot = guardSlot;
  b.view_ = std::string_view(static_cast<const char*>(address), size);
  b.mapped_ = true;
  return b;
}

FileBytes FileBytes::adoptBuffer(std::unique_ptr<char[]> buffer, std::size_t size) {
  FileBytes b;
  // Taken before release(), after which get() gives null.
  b.view_ = std::string_view(buffer.get(), size);
  b.owner_ = std::shared_ptr<const char[]>(buffer.release(), std::default_delete<const char[]>());
  return b;
}

}  // namespace vx
