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

HandOver handOver(const InstanceAddress& address, const InstanceMessage& message,
                  std::chrono::milliseconds timeout) {
  const auto bytes = encodeInstanceMessage(message);
  if (!bytes) return HandOver::tooLarge;
  const QDeadlineTimer deadline(timeout);
  QLocalSocket socket;
  for (;;) {
    socket.connectToServer(address.socket);
    if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) break;
    if (deadline.hasExpired()) return HandOver::noAnswer;
    QThread::msleep(50);
  }
  socket.write(bytes->data(), static_cast<qint64>(bytes->size()));
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return HandOver::noAnswer;
  }
  while (socket.bytesAvailable() == 0) {
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return HandOver::noAnswer;
  }
  char reply = 0;
  return socket.getChar(&reply) && reply == acknowledgement ? HandOver::delivered : HandOver::noAnswer;
}

}  // namespace vx::shell
