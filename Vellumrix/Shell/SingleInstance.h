#pragma once
// One running Vellumrix per user. The first launch holds a lock file in the user's runtime
// folder and listens on a local socket beside it; a later launch sends its files there (or a
// reopen) and exits.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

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
// left behind by a program that died. It holds a bounded number of connections and listens again
// whenever it finds itself deaf: out of descriptors the system's accept fails and the socket
// closes, and a folder cleaner may delete its file.
class InstanceServer : public QObject {
  Q_OBJECT

 public:
  explicit InstanceServer(QObject* parent = nullptr);
  ~InstanceServer() override;

  bool listen(const InstanceAddress& address);
  QString errorString() const { return server_.errorString(); }
  // Stops listening and drops every launch not yet confirmed: its sender tries again and finds
  // the lock free. No message is received after this.
  void close();
  bool isClosed() const { return closed_; }

  // A sender has this long to send its whole launch and commit; a launch waits less.
  void setReadTimeout(std::chrono::milliseconds timeout) { readTimeout_ = timeout; }
  // Past this many connections held at once, the oldest one not about to be confirmed is dropped
  // (its sender tries again). Fewer for a while after the system ran out of descriptors.
  void setMaxConnections(std::size_t count) { maxConnections_ = mostConnections_ = count; }
  std::size_t maxConnections() const { return maxConnections_; }
  // How often it makes sure it still listens.
  void setWatchInterval(std::chrono::milliseconds interval) { watch_.setInterval(interval); }

 signals:
  // A good message of a launch from a process of this user, once that launch committed. Each
  // arrives in its own turn of the event loop, in the launch's order; the launch is confirmed
  // after the last.
  void messageReceived(const vx::shell::InstanceMessage& message);

 private:
  void accept();
  bool listenAgain();
  void watch();
  // Drops held connections not about to be confirmed, oldest first, until `keep` are left.
  void dropHeld(std::size_t keep);

  QLocalServer server_{this};  // its connections are found among this one's children
  QString path_;
  std::pair<quint64, quint64> socketFile_{};  // device and inode of the file it listens on
  std::deque<QPointer<QObject>> held_;
  QTimer watch_;
  std::chrono::milliseconds readTimeout_{10000};
  std::size_t mostConnections_ = 64;
  std::size_t maxConnections_ = mostConnections_;
  // The cap after a descriptor shortage, for launches side by side.
  static constexpr std::size_t fewestConnections = 8;
  bool closed_ = false;
};

// True when the peer of a connected local socket runs as this process's user.
bool peerIsThisUser(qintptr socketDescriptor);

// Sends a launch's messages to the running program, waits for every acknowledgement, commits and
// waits for the confirmation: delivered means the running program took all of them, any other
// outcome that it takes none, unless it stalls past the deadline while it takes them.
// Keeps trying until the deadline: the holder of the lock may still be starting, or be quitting
// and drop the launch. Between tries it asks `vacated`, which takes the lock when it is free: the
// holder has quit, and this launch runs the program itself. Too large when there is nothing the
// running program could take: no message, or more than it holds for one launch.
enum class HandOver { delivered, noAnswer, tooLarge, vacated };
HandOver handOver(const InstanceAddress& address, const std::vector<InstanceMessage>& messages,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5),
                  const std::function<bool()>& vacated = {});

}  // namespace vx::shell
