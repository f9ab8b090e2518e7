#pragma once
// One running Vellumrix per user. The first launch holds a lock file in the user's runtime
// folder and listens on a local socket beside it; a later launch sends its files there (or a
// reopen) and exits.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "Vellumrix/Shell/InstanceMessage/InstanceMessage.h"

namespace vx::shell {

struct InstanceAddress {
  QString lockFile;
  QString socket;

  // In $XDG_RUNTIME_DIR (Qt makes a private folder when it is unset).
  static InstanceAddress inRuntimeFolder();
  static InstanceAddress inFolder(const QString& folder);
};

// The election, decided before any window exists (a second launch needs no display).
class InstanceLock {
 public:
  enum class Election {
    primary,      // this process holds the lock: it runs the program and listens
    secondary,    // another live process holds it: hand over and exit
    unavailable,  // no lock can be made here: run without the single-instance guard
  };

  explicit InstanceLock(const InstanceAddress& address);
  Election elect();
  // Lets a later launch win the election (this process is quitting).
  void release() { lock_.unlock(); }

 private:
  QLockFile lock_;
};

// Listens for later launches; only the lock's holder may make one, since it removes a socket
// left behind by a program that died.
class InstanceServer : public QObject {
  Q_OBJECT

 public:
  explicit InstanceServer(QObject* parent = nullptr);
  ~InstanceServer() override;

  bool listen(const InstanceAddress& address);
  QString errorString() const { return server_.errorString(); }
  // Stops listening and drops every message not yet acknowledged: its sender tries again and
  // finds the lock free. No message is received after this.
  void close();
  bool isClosed() const { return closed_; }

  // A sender has this long to deliver its whole message.
  void setReadTimeout(std::chrono::milliseconds timeout) { readTimeout_ = timeout; }

 signals:
  // A good message from a process of this user; it has been acknowledged.
  void messageReceived(const vx::shell::InstanceMessage& message);

 private:
  void accept();

  QLocalServer server_;
  std::chrono::milliseconds readTimeout_{5000};
  bool closed_ = false;
};

// True when the peer of a connected local socket runs as this process's user.
bool peerIsThisUser(qintptr socketDescriptor);

// Sends a message to the running program and waits for its acknowledgement. Keeps trying until
// the deadline: the holder of the lock may still be starting, or be quitting and drop the message.
// Between tries it asks `vacated`, which takes the lock when it is free: the holder has quit, and
// this launch runs the program itself.
enum class HandOver { delivered, noAnswer, tooLarge, vacated };
HandOver handOver(const InstanceAddress& address, const InstanceMessage& message,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5),
                  const std::function<bool()>& vacated = {});

}  // namespace vx::shell
