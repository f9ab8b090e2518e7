/*
 * Carries SIGINT and SIGTERM into Qt's event loop over a socket pair: the handler writes the
 * signal's number to one end, and a notifier on the other runs drain, which emits it.
 */
#include "Vellumrix/Shell/Termination.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

namespace vx::shell {
namespace {

int pipeEnds[2] = {-1, -1};

extern "C" void onSignal(int signal) {
  const char byte = static_cast<char>(signal);
  // Async-signal-safe; a full pipe only means a quit is already on its way.
  [[maybe_unused]] auto written = ::write(pipeEnds[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
    std::perror("vellumrix: socketpair");
    // With notifier_ still null and no handler installed, the destructor has nothing to undo.
    return;
  }
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (notifier_ == nullptr) return;
  // The handlers go before the descriptors close, or a late signal would write to a closed or
  // reused one.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::drain() {
  // The socket is non-blocking, so an empty one ends the loop instead of stalling the program.
  char byte = 0;
  while (::read(pipeEnds[0], &byte, 1) == 1) emit received(static_cast<unsigned char>(byte));
}

}  // namespace vx::shell
