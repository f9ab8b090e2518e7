/*
 * Keeps a table of mapped address ranges that the SIGBUS handler searches by fault address. add()
 * claims a free slot, fills in the range and then publishes it as live; remove() frees it for the
 * next mapping. A fault in a live range marks the slot, raises the process-wide flag and swaps in
 * zero pages; other faults, and failed swaps, go to forward(). The owner learns of it later, by
 * asking faulted() with its slot number.
 */
#include "VellumrixKit/DBF/MappingGuard.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>

namespace vx::MappingGuard {

std::atomic<bool> someChange{false};

namespace {

enum SlotState : int { freeSlot, claimedSlot, liveSlot };

struct Slot {
  std::atomic<int> state{freeSlot};
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> faulted{false};
};

// Enough for a folder of thousands of tables with their memo files; past it files are read.
constexpr std::size_t slotCount = 8192;
std::array<Slot, slotCount> slots;
std::atomic<std::size_t> nextHint{0};
std::uintptr_t pageSize = 4096;
struct sigaction previous {};

void forward(int signal, siginfo_t* info, void* context) {
  // SA_SIGINFO tells which of the two handler forms was installed, and so with which arguments it
  // must be called.
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
    return;
  }
  // Back to the default: the faulting access runs again on return and ends the process as it
  // would have without us.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(SIGBUS, &fallback, nullptr);
}

// Zero pages over [page, end) of a faulted mapping; the raw call keeps sanitizer interceptors
// out of the signal handler.
bool coverWithZeros(std::uintptr_t page, std::uintptr_t end) {
  // MAP_FIXED replaces the pages in place, so pointers into the mapping stay valid.
  long done = ::syscall(SYS_mmap, page, end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  return done != -1;
}

void onBus(int signal, siginfo_t* info, void* context) {
  // The interrupted code may be about to read errno, which the system call below can overwrite.
  const int savedErrno = errno;
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) != liveSlot) continue;
    const std::uintptr_t begin = slot.begin.load(std::memory_order_relaxed);
    const std::uintptr_t end = slot.end.load(std::memory_order_relaxed);
    if (address < begin || address >= end) continue;
    slot.faulted.store(true);
    noteChange();
    // Rounds down to the page start: with 4096-byte pages, 0x12345 gives 0x12000. Pages before it
    // keep the file's content.
    if (coverWithZeros(address & ~(pageSize - 1), end)) {
      errno = savedErrno;
      return;
    }
    break;
  }
  errno = savedErrno;
  forward(signal, info, context);
}

void install() {
  pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = onBus;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previous);
}

}  // namespace

int add(const void* address, std::size_t size) {
  // Runs once even when threads race here, and sets pageSize before the rounding below uses it.
  static const bool installed = (install(), true);
  (void)installed;
  const std::size_t start = nextHint.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < slotCount; ++i) {
    const std::size_t k = (start + i) % slotCount;
    Slot& slot = slots[k];
    int expected = freeSlot;
    // The exchange lets just one thread take the slot; while it is claimed but not live, the
    // handler skips it.
    if (!slot.state.compare_exchange_strong(expected, claimedSlot)) continue;
    const auto begin = reinterpret_cast<std::uintptr_t>(address);
    slot.begin.store(begin, std::memory_order_relaxed);
    // Rounded up to whole pages: 5000 bytes with 4096-byte pages cover 8192.
    slot.end.store(begin + (size + pageSize - 1) / pageSize * pageSize, std::memory_order_relaxed);
    slot.faulted.store(false, std::memory_order_relaxed);
    // Release order pairs with the handler's acquire load, so a slot seen as live has its range
    // filled in.
    slot.state.store(liveSlot, std::memory_order_release);
    nextHint.store((k + 1) % slotCount, std::memory_order_relaxed);
    return static_cast<int>(k);
  }
  return -1;
}

void remove(int slot) {
  if (slot < 0) return;
  slots[static_cast<std::size_t>(slot)].state.store(freeSlot, std::memory_order_release);
}

bool faulted(int slot) {
  return slot >= 0 && slots[static_cast<std::size_t>(slot)].faulted.load(std::memory_order_acquire);
}

}  // namespace vx::MappingGuard
