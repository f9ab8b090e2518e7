// Recognition from a file's first bytes, its extension and its size: the input is the bytes,
// then optionally the extension and an 8-byte little-endian size (else the byte count).
#include <cstdlib>
#include <cstring>

#include "VellumrixKit/Plan/FileKind.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = vx::fuzz::splitInput(data, size, 3);
  auto fileSize = static_cast<std::int64_t>(parts[0].size());
  if (parts[2].size() >= sizeof fileSize) std::memcpy(&fileSize, parts[2].data(), sizeof fileSize);
  const auto kind = vx::FileKind::detect(parts[0], parts[1], fileSize);
  // Only the first 4096 bytes decide.
  if (parts[0].size() > vx::FileKind::headLength &&
      !(vx::FileKind::detect(parts[0].substr(0, vx::FileKind::headLength), parts[1], fileSize) == kind))
    std::abort();
  (void)kind.family();
  (void)kind.support();
  if (kind.title().empty()) std::abort();
  (void)std::hash<vx::FileKind>{}(kind);
  return 0;
}
