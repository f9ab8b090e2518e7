#include "support/AllocationMeter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// ThreadSanitizer's runtime defines operator new itself and cannot share it; there the meter
// sees nothing and the bounds hold trivially.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VX_RUNTIME_OWNS_NEW 1
#endif
#endif

namespace {

std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};

#ifndef VX_RUNTIME_OWNS_NEW
void* allocate(std::size_t size, bool mayThrow) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) {
    if (mayThrow) throw std::bad_alloc();
    return nullptr;
  }
  const auto bytes = static_cast<std::int64_t>(malloc_usable_size(p));
  const auto now = held.fetch_add(bytes) + bytes;
  auto seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  held.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}
#endif

}  // namespace

#ifndef VX_RUNTIME_OWNS_NEW
// Every plain form goes through malloc and free, so that new and delete always pair up, also
// under AddressSanitizer (whose own forms this replaces).
void* operator new(std::size_t size) { return allocate(size, true); }
void* operator new[](std::size_t size) { return allocate(size, true); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, false); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
#endif

namespace vx::hardening {

AllocationMeter::AllocationMeter() : start_(held.load()) { peak.store(start_); }

std::int64_t AllocationMeter::peakGrowth() const { return peak.load() - start_; }

}  // namespace vx::hardening
