// The message a second launch sends to the running program, as received on its socket.
#include <cstdlib>

#include "Vellumrix/Shell/InstanceMessage/InstanceMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vx::shell::InstanceMessageDecoding;
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  const auto decoded = vx::shell::decodeInstanceMessage(received);
  if (decoded.message.has_value() != (decoded.status == InstanceMessageDecoding::Status::complete)) std::abort();
  if (!decoded.message) return 0;
  // A message taken is exactly what its sender encoded: nothing more arrived, nothing was lost.
  const auto again = vx::shell::encodeInstanceMessage(*decoded.message);
  if (!again || *again != received) std::abort();
  if (decoded.message->paths.size() > vx::shell::maxInstancePaths) std::abort();
  for (const auto& path : decoded.message->paths) {
    if (path.native().empty() || !path.is_absolute() || path.native().size() > vx::shell::maxInstancePathBytes) {
      std::abort();
    }
  }
  // A prefix of a good message is never taken on its own.
  if (vx::shell::decodeInstanceMessage(received.substr(0, size - 1)).status !=
      InstanceMessageDecoding::Status::incomplete) {
    std::abort();
  }
  return 0;
}
