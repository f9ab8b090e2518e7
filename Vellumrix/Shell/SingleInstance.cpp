#include "Vellumrix/Shell/SingleInstance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace vx::shell {
namespace {

// A turn of the window thread spent on one connection at most, hang-ups and time-outs included.
constexpr std::chrono::milliseconds turnBudget(2);
// Read from the socket only when no whole frame is left: Qt reads no further ahead than this.
constexpr qint64 readChunk = 256 * 1024;

// A launch that gave up has hung up; the system may know it before Qt does.
bool peerHungUp(QLocalSocket& socket) {
  if (socket.state() != QLocalSocket::ConnectedState) return true;
  pollfd descriptor{static_cast<int>(socket.socketDescriptor()), POLLRDHUP, 0};
  return ::poll(&descriptor, 1, 0) != 0;
}

// One launch's connection: its frames are read in short turns of the event loop and acknowledged.
// Once it commits, its messages go out one a turn, then it is confirmed.
class Connection : public QObject {
 public:
  Connection(QLocalSocket* socket, std::chrono::milliseconds timeout, InstanceServer* server)
      : QObject(socket), socket_(socket), server_(server) {
    socket->setReadBufferSize(readChunk);
    // A launch that hangs up or takes too long has given up: it would never see its confirmation.
    QTimer::singleShot(timeout, this, [this] { giveUp(); });
    connect(socket, &QLocalSocket::readyRead, this, [this] { schedule(); });
    connect(socket, &QLocalSocket::disconnected, this, [this] { giveUp(); });
    schedule();
  }

  // About to commit or being delivered: a launch that will be confirmed.
  bool isProtected() const { return !done_ && (delivering_ || session_.awaitsCommit()); }

  // Changes nothing: the sender learns only that no confirmation came.
  void drop() {
    if (done_) return;
    done_ = true;
    socket_->abort();
    socket_->deleteLater();
  }

 private:
  // Once delivery has begun the messages all go out: a launch's files open all or none.
  void giveUp() {
    if (!delivering_) drop();
  }

  void schedule() {
    if (scheduled_ || done_ || delivering_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          scheduled_ = false;
          read();
        },
        Qt::QueuedConnection);
  }

  void read() {
    const QDeadlineTimer turn(turnBudget);
    while (!done_) {
      if (server_->isClosed()) return drop();
      switch (session_.next()) {
        case InstanceSession::Step::more:
          if (socket_->bytesAvailable() == 0) return;  // readyRead brings the rest
          receive();
          break;
        case InstanceSession::Step::invalid: return drop();
        case InstanceSession::Step::acknowledge:
          socket_->write(&instanceAcknowledgement, 1);
          socket_->flush();
          break;
        case InstanceSession::Step::committed: return commit();
      }
      if (turn.hasExpired()) return schedule();
    }
  }

  void receive() {
    const QByteArray bytes = socket_->read(readChunk);
    session_.receive({bytes.constData(), static_cast<std::size_t>(bytes.size())});
  }

  void commit() {
    if (peerHungUp(*socket_)) return drop();
    delivering_ = true;
    messages_ = session_.takeMessages();
    QMetaObject::invokeMethod(
        this, [this] { deliver(); }, Qt::QueuedConnection);
  }

  void deliver() {
    // Quitting: the launch is not confirmed, tries again and runs a Vellumrix of its own.
    if (server_->isClosed()) {
      delivering_ = false;
      return drop();
    }
    if (delivered_ < messages_.size()) {
      emit server_->messageReceived(messages_[delivered_++]);
      QMetaObject::invokeMethod(
          this, [this] { deliver(); }, Qt::QueuedConnection);
      return;
    }
    done_ = true;
    socket_->write(&instanceConfirmation, 1);
    socket_->flush();
    socket_->disconnectFromServer();
    socket_->deleteLater();
  }

  QLocalSocket* socket_;
  InstanceServer* server_;
  InstanceSession session_;
  std::vector<InstanceMessage> messages_;
  std::size_t delivered_ = 0;
  bool scheduled_ = false;
  bool delivering_ = false;
  bool done_ = false;
};

}  // namespace

InstanceAddress InstanceAddress::inRuntimeFolder() {
  return inFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
}

InstanceAddress InstanceAddress::inFolder(const QString& folder) {
  const QDir dir(folder);
  return {dir.filePath(QStringLiteral("vellumrix.lock")), dir.filePath(QStringLiteral("vellumrix.socket"))};
}

InstanceLock::InstanceLock(const InstanceAddress& address) : lock_(address.lockFile) {
  // Stale only when its process is gone, never by age: a program may run for weeks.
  lock_.setStaleLockTime(0);
}

InstanceLock::Election InstanceLock::elect() {
  if (lock_.tryLock(0)) return Election::primary;
  return lock_.error() == QLockFile::LockFailedError ? Election::secondary : Election::unavailable;
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::accept);
  watch_.setInterval(std::chrono::seconds(1));
  connect(&watch_, &QTimer::timeout, this, &InstanceServer::watch);
}

InstanceServer::~InstanceServer() { server_.close(); }

void InstanceServer::close() {
  closed_ = true;
  watch_.stop();
  server_.close();
  // Connections are the server's children until they go; a confirmed one has nothing left.
  for (auto* socket : server_.findChildren<QLocalSocket*>()) socket->abort();
}

bool InstanceServer::listen(const InstanceAddress& address) {
  path_ = address.socket;
  watch_.start();
  return listenAgain();
}

bool InstanceServer::listenAgain() {
  server_.close();
  QLocalServer::removeServer(path_);
  if (!server_.listen(path_)) return false;
  struct stat file {};
  if (::stat(QFile::encodeName(path_).constData(), &file) == 0) {
    socketFile_ = {file.st_dev, file.st_ino};
  }
  return true;
}

void InstanceServer::watch() {
  if (closed_) return;
  struct stat file {};
  const bool fileIsOurs = ::stat(QFile::encodeName(path_).constData(), &file) == 0 &&
                          std::pair<quint64, quint64>(file.st_dev, file.st_ino) == socketFile_;
  if (server_.isListening() && fileIsOurs) return;
  if (!server_.isListening()) {
    // It stopped because an accept failed, most likely for want of descriptors: hold fewer until
    // accepts succeed again, never so few that launches can't pass side by side.
    std::erase_if(held_, [](const QPointer<QObject>& c) { return c.isNull(); });
    const std::size_t fewest = std::min(mostConnections_, fewestConnections);
    maxConnections_ = std::max(fewest, std::min(maxConnections_, held_.size() / 2));
    dropHeld(maxConnections_ / 2);
  }
  listenAgain();
}

void InstanceServer::dropHeld(std::size_t keep) {
  std::erase_if(held_, [](const QPointer<QObject>& c) { return c.isNull(); });
  for (auto it = held_.begin(); held_.size() > keep && it != held_.end();) {
    auto* connection = static_cast<Connection*>(it->data());
    if (connection->isProtected()) {
      ++it;
      continue;
    }
    connection->drop();
    it = held_.erase(it);
  }
}

void InstanceServer::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (!peerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // An accept that succeeds found a descriptor: the cap grows back.
    maxConnections_ = std::min(mostConnections_, maxConnections_ + 1);
    dropHeld(maxConnections_ - 1);
    if (held_.size() >= maxConnections_) {
      // Every connection held is about to be confirmed: this one tries again.
      socket->abort();
      socket->deleteLater();
      continue;
    }
    held_.emplace_back(new Connection(socket, readTimeout_, this));
  }
}

bool peerIsThisUser(qintptr socketDescriptor) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    return false;
  }
  return length == sizeof credentials && credentials.uid == getuid();
}

namespace {

// One try: connected, sent, acknowledged, committed and confirmed, or not.
enum class Attempt { delivered, unreachable, dropped, noAnswer };

// Reads one reply byte; none when the connection closed or the deadline passed.
std::optional<char> reply(QLocalSocket& socket, const QDeadlineTimer& deadline) {
  while (socket.bytesAvailable() == 0) {
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return std::nullopt;
  }
  char byte = 0;
  if (!socket.getChar(&byte)) return std::nullopt;
  return byte;
}

Attempt sendOnce(const InstanceAddress& address, const InstanceLaunchFrames& launch, const QDeadlineTimer& deadline) {
  QLocalSocket socket;
  socket.connectToServer(address.socket);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return Attempt::unreachable;
  // A connection closed before the deadline was dropped by the other side; silence is no answer.
  const auto failed = [&] { return deadline.hasExpired() ? Attempt::noAnswer : Attempt::dropped; };
  const auto sent = [&](const std::string& bytes) {
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    while (socket.bytesToWrite() > 0) {
      if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
    }
    return socket.state() == QLocalSocket::ConnectedState;
  };
  if (!sent(launch.frames)) return failed();
  for (std::size_t acknowledged = 0; acknowledged < launch.count; ++acknowledged) {
    const auto byte = reply(socket, deadline);
    if (!byte) return failed();
    if (*byte != instanceAcknowledgement) return Attempt::noAnswer;
  }
  // Past the deadline this launch says it wasn't answered, so it must not commit.
  if (deadline.hasExpired()) return failed();
  // The confirmation may come, and the connection close, before the commit is known to be
  // written: the reply decides.
  const std::string commit = instanceCommit();
  socket.write(commit.data(), static_cast<qint64>(commit.size()));
  socket.flush();
  // A running program that quits meanwhile never confirms: this launch tries again and finds the
  // lock free.
  const auto confirmation = reply(socket, deadline);
  if (confirmation == instanceConfirmation) return Attempt::delivered;
  return confirmation ? Attempt::noAnswer : failed();
}

}  // namespace

HandOver handOver(const InstanceAddress& address, const std::vector<InstanceMessage>& messages,
                  std::chrono::milliseconds timeout, const std::function<bool()>& vacated) {
  const auto launch = encodeInstanceLaunch(messages);
  if (!launch || messages.empty()) return HandOver::tooLarge;
  const QDeadlineTimer deadline(timeout);
  for (;;) {
    switch (sendOnce(address, *launch, deadline)) {
      case Attempt::delivered: return HandOver::delivered;
      case Attempt::noAnswer: return HandOver::noAnswer;
      case Attempt::unreachable:
      case Attempt::dropped: break;
    }
    if (vacated && vacated()) return HandOver::vacated;
    if (deadline.hasExpired()) return HandOver::noAnswer;
    QThread::msleep(50);
  }
}

}  // namespace vx::shell
