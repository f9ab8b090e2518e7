#include "VellumrixKit/Export/ByteBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace vx {
namespace {

constexpr std::size_t pageSize = 4096;

std::size_t wholePages(std::size_t bytes) {
  if (bytes > SIZE_MAX - pageSize) throw std::bad_alloc();
  return (bytes + pageSize - 1) & ~(pageSize - 1);
}

// Fresh pages are costly to touch on virtual machines; transparent huge pages fault a big
// buffer in 2 MiB at a time. Advice only: the buffer works the same without it. The whole
// mapping is advised, so that it stays one mapping that mremap can move.
void adviseHugePages(void* data, std::size_t capacity) {
  if (capacity >= (std::size_t{8} << 20)) madvise(data, capacity, MADV_HUGEPAGE);
}

}  // namespace

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) munmap(data_, capacity_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() {
  if (data_ != nullptr) munmap(data_, capacity_);
}

void ByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  std::size_t pages = wholePages(capacity);
  void* p = data_ == nullptr ? mmap(nullptr, pages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : mremap(data_, capacity_, pages, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(p);
  capacity_ = pages;
  adviseHugePages(data_, capacity_);
}

void ByteBuffer::grow(std::size_t extra) {
  std::size_t needed = size_ + extra;
  if (needed < size_) throw std::bad_alloc();
  // Doubling costs only address space: pages are touched when written.
  std::size_t next = capacity_ < pageSize ? pageSize : capacity_ * 2;
  reserve(next > needed ? next : needed);
}

}  // namespace vx
