// The bytes a later launch sends to the running program, as received on its socket and read by
// the running program's own reader.
#include <cstdlib>
#include <vector>

#include "Vellumrix/Shell/InstanceMessage/InstanceMessage.h"

namespace {

using vx::shell::InstanceMessage;
using vx::shell::InstanceSession;
using Step = InstanceSession::Step;

struct Outcome {
  Step step = Step::more;
  std::size_t acknowledged = 0;
  std::vector<InstanceMessage> messages;

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Reads `received` in pieces of `chunk` bytes, as the running program does.
Outcome run(std::string_view received, std::size_t chunk) {
  InstanceSession session;
  Outcome outcome;
  for (std::size_t at = 0;; at += chunk) {
    if (at < received.size()) session.receive(received.substr(at, chunk));
    for (outcome.step = session.next(); outcome.step == Step::acknowledge; outcome.step = session.next()) {
      ++outcome.acknowledged;
    }
    if (outcome.step == Step::committed) outcome.messages = session.takeMessages();
    if (outcome.step != Step::more || at >= received.size()) return outcome;
  }
}

// A launch taken is exactly what its sender encoded: nothing lost, nothing added, nothing read
// past its commit.
void checkTaken(std::string_view received, const Outcome& outcome) {
  if (outcome.step != Step::committed) {
    if (!outcome.messages.empty()) std::abort();
    return;
  }
  const auto launch = vx::shell::encodeInstanceLaunch(outcome.messages);
  if (!launch || outcome.messages.empty() || launch->count != outcome.acknowledged) std::abort();
  const std::string sent = launch->frames + vx::shell::instanceCommit();
  if (received.substr(0, sent.size()) != sent) std::abort();
  for (const auto& message : outcome.messages) {
    if (message.paths.size() > vx::shell::maxInstancePaths) std::abort();
    for (const auto& path : message.paths) {
      if (path.native().empty() || !path.is_absolute() || path.native().size() > vx::shell::maxInstancePathBytes) {
        std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  const Outcome whole = run(received, size + 1);
  checkTaken(received, whole);
  // The same bytes read whole and one at a time come to the same end.
  if (size <= 4096 && run(received, 1) != whole) std::abort();
  return 0;
}
