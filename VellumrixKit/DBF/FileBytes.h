#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vx {

// The bytes of a file, mapped or held in memory; copies share them, and a mapping lives as
// long as any copy does. Never written to.
class FileBytes {
 public:
  FileBytes() = default;
  explicit FileBytes(std::string bytes);
  // Takes over a read-only mapping of size bytes at address; unmapped with the last copy. With
  // a descriptor of the mapped file, also taken over, copy() reads through it.
  static FileBytes adoptMapping(const void* address, std::size_t size, int descriptor = -1);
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

 private:
  std::shared_ptr<const void> owner_;
  int descriptor_ = -1;  // closed with the owner
  std::string_view view_;
  bool mapped_ = false;
};

}  // namespace vx
