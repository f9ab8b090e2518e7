#include "VellumrixKit/Export/ByteBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace vx {
namespace {

// Fresh pages are costly to touch on virtual machines; transparent huge pages make a big
// buffer fault in 2 MiB at a time. Advice only: the buffer works the same without it.
void adviseHugePages(char* data, std::size_t capacity) {
  constexpr std::size_t hugeThreshold = std::size_t{8} << 20;
  constexpr std::uintptr_t page = 4096;
  if (capacity < hugeThreshold) return;
  auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  auto end = (reinterpret_cast<std::uintptr_t>(data) + capacity) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

void ByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  void* p = std::realloc(data_, capacity);
  if (p == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(p);
  capacity_ = capacity;
  adviseHugePages(data_, capacity_);
}

void ByteBuffer::grow(std::size_t extra) {
  std::size_t needed = size_ + extra;
  if (needed < size_) throw std::bad_alloc();
  std::size_t next = capacity_ < 64 ? 64 : capacity_ + capacity_ / 2;
  reserve(next > needed ? next : needed);
}

}  // namespace vx
