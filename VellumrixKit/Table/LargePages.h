#pragma once
// Advice for long buffers of rows and keys: on a virtual machine each page's first touch costs
// far more than writing it, and transparent huge pages fault them in 2 MiB at a time.

#include <cstddef>

namespace vx {

// Asks for huge pages over the whole 2 MiB pages inside [data, data + bytes). Advice only: the
// memory works the same without it.
void adviseLargePages(const void* data, std::size_t bytes);

}  // namespace vx
