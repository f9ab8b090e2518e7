// The bytes a second launch sends to the running program, as received on its socket.
#include <cstdlib>

#include "Vellumrix/Shell/InstanceMessage/InstanceMessage.h"

namespace {

using vx::shell::InstanceMessageDecoding;
using vx::shell::InstanceSession;

void checkMessage(std::string_view received) {
  const auto decoded = vx::shell::decodeInstanceMessage(received);
  if (decoded.message.has_value() != (decoded.status == InstanceMessageDecoding::Status::complete)) std::abort();
  if (!decoded.message) return;
  // A message taken is exactly what its sender encoded: nothing lost, the rest left to the next.
  const auto again = vx::shell::encodeInstanceMessage(*decoded.message);
  if (!again || decoded.size > received.size() || *again != received.substr(0, decoded.size)) std::abort();
  if (decoded.message->paths.size() > vx::shell::maxInstancePaths) std::abort();
  for (const auto& path : decoded.message->paths) {
    if (path.native().empty() || !path.is_absolute() || path.native().size() > vx::shell::maxInstancePathBytes) {
      std::abort();
    }
  }
  // A prefix of a good message is never taken on its own.
  if (vx::shell::decodeInstanceMessage(received.substr(0, decoded.size - 1)).status !=
      InstanceMessageDecoding::Status::incomplete) {
    std::abort();
  }
}

// The same bytes read whole and one at a time come to the same end.
InstanceSession::Step run(std::string_view received, std::size_t chunk) {
  InstanceSession session;
  for (std::size_t at = 0;; at += chunk) {
    if (at < received.size()) session.receive(received.substr(at, chunk));
    for (;;) {
      const auto step = session.next();
      if (step == InstanceSession::Step::committed || step == InstanceSession::Step::invalid) return step;
      if (step == InstanceSession::Step::more) break;
    }
    if (at >= received.size()) return InstanceSession::Step::more;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  checkMessage(received);
  if (size <= 4096 && run(received, size + 1) != run(received, 1)) std::abort();
  return 0;
}
