// The version of a Project .mpp plan, from a compound file's directory slots.
#include <cstdint>
#include <cstdlib>

#include "VellumrixKit/Plan/MPPVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto version = vx::detectMPPVersion(bytes); version && vx::title(*version).empty()) std::abort();
  return 0;
}
