#pragma once
// A mapped file that shrinks under the program turns a read of the missing pages into SIGBUS,
// which would end the process. The mappings registered here are guarded by one process-wide
// handler: a fault inside one of them puts zero pages over the rest of that mapping, so the read
// goes on (and reads zeros), and marks the mapping as faulted for its owner to notice; a fault
// anywhere else goes to the handler that was there before. The handler takes no lock and
// allocates nothing: the registry is a fixed array of slots that it only reads, and the zero
// pages come from one mmap system call, which threads reading the same mapping may race on
// harmlessly (each maps zeros over pages already gone).

#include <atomic>
#include <cstddef>

namespace vx::MappingGuard {

// Registers a read-only mapping, installing the handler on first use; none (-1) when every
// slot is taken, and the caller should read the file into memory instead.
int add(const void* address, std::size_t size);
// Before the mapping is unmapped.
void remove(int slot);
// Whether a read met a page that is no longer in the file.
bool faulted(int slot);

// Whether any file's bytes may have changed in this run (a fault here, or a change its reader
// noted): one load that spares every cell read the exact look at its own files.
extern std::atomic<bool> someChange;
inline bool anyChange() { return someChange.load(std::memory_order_relaxed); }
inline void noteChange() { someChange.store(true, std::memory_order_relaxed); }

}  // namespace vx::MappingGuard
