/*
 * Serves test requests from the Qt event loop, so a test has to keep that loop running while it
 * waits. Each connection gathers bytes in its own buffer until a request's head is complete; the
 * request is then recorded and passed to the handler. The answer goes out at once or byte by byte
 * and ends by closing the connection. A silent one leaves the connection open and is kept for
 * answerHeld.
 */
#include "TestSupport/LoopbackHTTPServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <optional>

namespace vx::testing {
namespace {

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
  }
}

// The request line and headers, once they have all arrived.
std::optional<HTTPRequest> readRequest(QByteArray& buffer) {
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0) return std::nullopt;
  // Splitting at the line feed leaves a carriage return on the lines, which trimmed() removes.
  const QList<QByteArray> lines = buffer.left(end).split('\n');
  buffer.remove(0, end + 4);
  HTTPRequest request;
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request.method = first.value(0);
  request.path = first.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0) request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
  }
  return request;
}

QByteArray head(const HTTPResponse& response) {
  QByteArray text = "HTTP/1.1 " + QByteArray::number(response.status) + " " + reasonPhrase(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) text += name + ": " + value + "\r\n";
  // A HEAD answer states the size of the body too, although the body is not sent.
  if (response.contentLength) text += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
  text += "Connection: close\r\n\r\n";
  return text;
}

void trickle(QTcpSocket* socket, QByteArray body, std::chrono::milliseconds tick) {
  // A child of the socket, so it goes with it and no tick can write to a deleted socket.
  auto* timer = new QTimer(socket);
  auto sent = std::make_shared<qsizetype>(0);
  QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
    // The connection closes one tick after the last byte: three bytes take four ticks.
    if (*sent >= body.size()) {
      timer->stop();
      socket->disconnectFromHost();
      return;
    }
    socket->write(body.mid((*sent)++, 1));
  });
  timer->start(tick);
}

void answer(QTcpSocket* socket, const HTTPRequest& request, const HTTPResponse& response) {
  if (response.silent) return;
  const bool bodyless = request.method == "HEAD";
  // A HEAD answer has no body: its head trickles instead.
  if (bodyless && response.trickle.count() > 0) return trickle(socket, head(response), response.trickle);
  socket->write(head(response));
  if (bodyless) return socket->disconnectFromHost();
  if (response.trickle.count() > 0) return trickle(socket, response.body, response.trickle);
  socket->write(response.body);
  // Qt sends what is still waiting to be written before it closes.
  socket->disconnectFromHost();
}

}  // namespace

QByteArray HTTPRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

LoopbackHTTPServer::LoopbackHTTPServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
  connect(&server_, &QTcpServer::newConnection, this, &LoopbackHTTPServer::accept);
  // Port 0 lets the system pick a free port, which url() then reads back.
  if (!server_.listen(QHostAddress::LocalHost, 0)) qFatal("the loopback server cannot listen");
}

QUrl LoopbackHTTPServer::url(const QString& path) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void LoopbackHTTPServer::answerHeld() {
  // The list is emptied before the handler runs, so no request is answered twice.
  for (const auto& [socket, request] : std::exchange(held_, {})) {
    // The pointer is null once the client has gone and its socket was deleted.
    if (socket) answer(socket, request, handler_(request));
  }
}

void LoopbackHTTPServer::accept() {
  // Several connections may be waiting by the time the signal arrives.
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      if (auto request = readRequest(*buffer)) {
        // Recorded before the handler runs, so the handler already finds this request in
        // requests().
        requests_.push_back(*request);
        const HTTPResponse response = handler_(*request);
        if (response.silent) held_.emplace_back(socket, *request);
        answer(socket, *request, response);
      }
    });
  }
}

}  // namespace vx::testing
