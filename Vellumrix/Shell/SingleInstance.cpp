#include "Vellumrix/Shell/SingleInstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace vx::shell {
namespace {

constexpr char acknowledgement = '\x06';

// One connection's bytes until they make a message, go bad or take too long.
class Connection : public QObject {
 public:
  Connection(QLocalSocket* socket, std::chrono::milliseconds timeout, InstanceServer* server)
      : QObject(socket), socket_(socket), server_(server) {
    QTimer::singleShot(timeout, this, [this] { drop(); });
    connect(socket, &QLocalSocket::readyRead, this, &Connection::read);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    read();
  }

 private:
  void read() {
    if (done_) return;
    if (server_->isClosed()) return drop();
    received_ += socket_->readAll().toStdString();
    const auto decoded = decodeInstanceMessage(received_);
    switch (decoded.status) {
      case InstanceMessageDecoding::Status::incomplete: return;
      case InstanceMessageDecoding::Status::invalid: drop(); return;
      case InstanceMessageDecoding::Status::complete: break;
    }
    done_ = true;
    socket_->write(&acknowledgement, 1);
    socket_->flush();
    socket_->disconnectFromServer();
    emit server_->messageReceived(*decoded.message);
  }

  // Changes nothing: the sender learns only that no acknowledgement came.
  void drop() {
    if (done_) return;
    done_ = true;
    socket_->abort();
    socket_->deleteLater();
  }

  QLocalSocket* socket_;
  InstanceServer* server_;
  std::string received_;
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
}

InstanceServer::~InstanceServer() { server_.close(); }

void InstanceServer::close() {
  closed_ = true;
  server_.close();
  // Connections are the server's children until they go; an acknowledged one has nothing left.
  for (auto* socket : server_.findChildren<QLocalSocket*>()) socket->abort();
}

bool InstanceServer::listen(const InstanceAddress& address) {
  QLocalServer::removeServer(address.socket);
  return server_.listen(address.socket);
}

void InstanceServer::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (!peerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    new Connection(socket, readTimeout_, this);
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

// One try: connected, sent and acknowledged, or not.
enum class Attempt { delivered, unreachable, dropped, noAnswer };

Attempt sendOnce(const InstanceAddress& address, const std::string& bytes, const QDeadlineTimer& deadline) {
  QLocalSocket socket;
  socket.connectToServer(address.socket);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return Attempt::unreachable;
  socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
  // A connection closed before the deadline was dropped by the other side; silence is no answer.
  const auto failed = [&] { return deadline.hasExpired() ? Attempt::noAnswer : Attempt::dropped; };
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return failed();
  }
  while (socket.bytesAvailable() == 0) {
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return failed();
  }
  char reply = 0;
  return socket.getChar(&reply) && reply == acknowledgement ? Attempt::delivered : Attempt::noAnswer;
}

}  // namespace

HandOver handOver(const InstanceAddress& address, const InstanceMessage& message, std::chrono::milliseconds timeout,
                  const std::function<bool()>& vacated) {
  const auto bytes = encodeInstanceMessage(message);
  if (!bytes) return HandOver::tooLarge;
  const QDeadlineTimer deadline(timeout);
  for (;;) {
    switch (sendOnce(address, *bytes, deadline)) {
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
