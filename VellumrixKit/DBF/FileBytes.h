#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// The bytes of a file, mapped or held in memory; copies share them, and a mapping lives as
// long as any copy does. Never written to.
class FileBytes {
 public:
  // The file the bytes were read from, as it was then.
  struct Origin {
    std::filesystem::path path;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch
  };

  FileBytes() = default;
  explicit FileBytes(std::string bytes);
  // Takes over a read-only mapping of size bytes at address; unmapped with the last copy. With
  // a descriptor of the mapped file, also taken over, copy() reads through it. With a slot of
  // the mapping guard, the mapping leaves it before it is unmapped.
  static FileBytes adoptMapping(const void* address, std::size_t size, int descriptor = -1, int guardSlot = -1);
  // Takes over a heap block of size bytes.
  static FileBytes adoptBuffer(std::unique_ptr<char[]> buffer, std::size_t size);

  std::string_view view() const { return view_; }
  std::size_t size() const { return view_.size(); }
  bool isMapped() const { return mapped_; }
  // Copies bytes [offset, offset + length) into `into`; gives the count copied, fewer only past
  // the end. A large mapping is read through its file instead of its pages: a pass over a whole
  // mapped file touches every page, and each first touch costs far more than reading the bytes
  // again (most of all on a virtual machine). Safe from any number of threads at once.
  std::size_t copy(std::size_t offset, char* into, std::size_t length) const;

  void setOrigin(Origin origin);
  const std::optional<Origin>& origin() const;
  // Whether the file changed after these bytes were read, as far as is known: a read met the
  // end of the file inside the mapping or came up short, or checkOnDisk() saw a difference.
  // Mapped bytes of a changed file are no longer the file as read: zeros where it is gone, the
  // new content elsewhere. Once true, stays true. Safe from any number of threads at once.
  bool changed() const;
  // For a reader that found the file other than it was.
  void noteChanged() const;
  // Compares the file's size and modification time with the origin's; a difference, or a file
  // that cannot be looked at, counts as a change. Gives changed().
  bool checkOnDisk() const;

 private:
  struct Status {
    std::atomic<bool> changed{false};
    int guardSlot = -1;
    std::optional<Origin> origin;
  };

  std::shared_ptr<const void> owner_;
  std::shared_ptr<Status> status_ = std::make_shared<Status>();
  int descriptor_ = -1;  // closed with the owner
  std::string_view view_;
  bool mapped_ = false;
};

}  // namespace vx
