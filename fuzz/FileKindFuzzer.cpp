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
  // The signature tests see only the first 4096 bytes; the table test alone parses the whole
  // buffer (a header may be longer than 4096 bytes), so a table may turn unknown and back.
  if (parts[0].size() > vx::FileKind::headLength) {
    const auto head = vx::FileKind::detect(parts[0].substr(0, vx::FileKind::headLength), parts[1], fileSize);
    const auto signature = [](const vx::FileKind& k) {
      return k.kind() != vx::FileKind::Kind::dbf && k.kind() != vx::FileKind::Kind::unknown;
    };
    if ((signature(kind) || signature(head)) && !(head == kind)) std::abort();
  }
  (void)kind.family();
  (void)kind.support();
  if (kind.title().empty()) std::abort();
  (void)std::hash<vx::FileKind>{}(kind);
  return 0;
}
