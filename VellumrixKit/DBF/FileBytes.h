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
  // Takes over a read-only mapping of size bytes at address; unmapped with the last copy.
  static FileBytes adoptMapping(const void* address, std::size_t size);
  // Takes over a heap block of size bytes.
  static FileBytes adoptBuffer(std::unique_ptr<char[]> buffer, std::size_t size);

  std::string_view view() const { return view_; }
  std::size_t size() const { return view_.size(); }
  bool isMapped() const { return mapped_; }

 private:
  std::shared_ptr<const void> owner_;
  std::string_view view_;
  bool mapped_ = false;
};

}  // namespace vx
