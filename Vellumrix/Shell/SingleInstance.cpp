#include "Vellumrix/Shell/SingleInstance.h"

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

constexpr char acknowledgement = '\x06';

// One launch's connection: its frames are read one per turn of the event loop and acknowledged;
// its messages go out only when it commits.
class Connection : public QObject {
 public:
  Connection(QLocalSocket* socket, std::chrono::milliseconds timeout, InstanceServer* server)
      : QObject(socket), socket_(socket), server_(server) {
    // A commit that arrived in time is read before the connection is given up.
    QTimer::singleShot(timeout, this, [this] { finish(); });
    connect(socket, &QLocalSocket::readyRead, this, [this] { step(); });
    connect(socket, &QLocalSocket::disconnected, this, [this] { finish(); });
    step();
  }

  bool awaitsCommit() const { return !done_ && session_.awaitsCommit() && socket_->bytesAvailable() == 0; }

  // Reads what has arrived and lets the connection go: committed or dropped.
  void finish() {
    // Bytes the system holds that no notification has brought yet.
    if (!done_ && socket_->state() == QLocalSocket::ConnectedState) socket_->waitForReadyRead(0);
    while (!done_ && takeFrame()) {
    }
    drop();
  }

  // Changes nothing: the sender learns only that no acknowledgement came.
  void drop() {
    if (done_) return;
    done_ = true;
    socket_->abort();
    socket_->deleteLater();
  }

 private:
  // One frame at most; true when another may follow at once.
  bool takeFrame() {
    if (done_) return false;
    if (server_->isClosed()) {
      drop();
      return false;
    }
    if (socket_->bytesAvailable() > 0) session_.receive(socket_->readAll().toStdString());
    switch (session_.next()) {
      case InstanceSession::Step::more: return false;
      case InstanceSession::Step::invalid: drop(); return false;
      case InstanceSession::Step::acknowledge:
        socket_->write(&acknowledgement, 1);
        socket_->flush();
        return true;
      case InstanceSession::Step::committed: break;
    }
    done_ = true;
    QPointer<InstanceServer> server(server_);
    for (auto& message : session_.takeMessages()) {
      QMetaObject::invokeMethod(
          server_,
          [server, message = std::move(message)] {
            if (server && !server->isClosed()) emit server->messageReceived(message);
          },
          Qt::QueuedConnection);
    }
    socket_->disconnectFromServer();
    socket_->deleteLater();
    return false;
  }

  void step() {
    if (takeFrame() && session_.hasUnread())
      QMetaObject::invokeMethod(
          this, [this] { step(); }, Qt::QueuedConnection);
  }

  QLocalSocket* socket_;
  InstanceServer* server_;
  InstanceSession session_;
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
  // Connections are the server's children until they go; an acknowledged one has nothing left.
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
    // It stopped because an accept failed, most likely for want of descriptors: hold fewer.
    std::erase_if(held_, [](const QPointer<QObject>& c) { return c.isNull(); });
    if (held_.size() >= 2) maxConnections_ = std::min(maxConnections_, held_.size() / 2);
    dropHeld(maxConnections_ / 2);
  }
  listenAgain();
}

void InstanceServer::dropHeld(std::size_t keep) {
  std::erase_if(held_, [](const QPointer<QObject>& c) { return c.isNull(); });
  for (auto it = held_.begin(); held_.size() > keep && it != held_.end();) {
    auto* connection = static_cast<Connection*>(it->data());
    if (connection->awaitsCommit()) {
      ++it;
      continue;
    }
    connection->finish();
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
    dropHeld(maxConnections_ - 1);
    if (held_.size() >= maxConnections_) {
      // Every connection held is about to commit: this one tries again.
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

// One try: connected, sent, acknowledged and committed, or not.
enum class Attempt { delivered, unreachable, dropped, noAnswer };

Attempt sendOnce(const InstanceAddress& address, const InstanceLaunchFrames& launch, const QDeadlineTimer& deadline) {
  QLocalSocket socket;
  socket.connectToServer(address.socket);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return Attempt::unreachable;
  // A connection closed before the deadline was dropped by the other side; silence is no answer.
  const auto failed = [&] { return deadline.hasExpired() ? Attempt::noAnswer : Attempt::dropped; };
  const auto written = [&] {
    while (socket.bytesToWrite() > 0) {
      if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
    }
    return socket.state() == QLocalSocket::ConnectedState;
  };
  socket.write(launch.frames.data(), static_cast<qint64>(launch.frames.size()));
  if (!written()) return failed();
  for (std::size_t acknowledged = 0; acknowledged < launch.count;) {
    while (socket.bytesAvailable() == 0) {
      if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return failed();
    }
    char reply = 0;
    if (!socket.getChar(&reply) || reply != acknowledgement) return Attempt::noAnswer;
    ++acknowledged;
  }
  // Past the deadline this launch says it wasn't answered, so it must not commit.
  if (deadline.hasExpired()) return Attempt::noAnswer;
  // Written at once, whatever the clock says from here: the running program has read every frame,
  // so the socket's buffer is empty.
  const std::string commit = instanceCommit();
  socket.write(commit.data(), static_cast<qint64>(commit.size()));
  socket.flush();
  if (socket.bytesToWrite() > 0 || socket.state() != QLocalSocket::ConnectedState) return failed();
  socket.disconnectFromServer();
  return Attempt::delivered;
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
