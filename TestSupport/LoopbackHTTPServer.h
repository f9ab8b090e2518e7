#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests of code that talks to the network: each request is
// answered as the test's handler says, at once, slowly, or never.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace vx::testing {

struct HTTPRequest {
  QByteArray method;
  QByteArray path;
  QList<QPair<QByteArray, QByteArray>> headers;

  // The first header of that name (any case), or an empty text.
  QByteArray header(const QByteArray& name) const;
};

struct HTTPResponse {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  bool contentLength = true;  // false: no length, the body ends when the connection closes
  // Sends one byte of the body at each tick (zero: everything at once); a HEAD answer's head.
  std::chrono::milliseconds trickle{0};
  bool silent = false;  // reads the request and never answers
};

class LoopbackHTTPServer : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<HTTPResponse(const HTTPRequest&)>;

  explicit LoopbackHTTPServer(Handler handler, QObject* parent = nullptr);

  // http://127.0.0.1:<port><path>
  QUrl url(const QString& path = QStringLiteral("/")) const;
  const std::vector<HTTPRequest>& requests() const { return requests_; }
  // Answers, as the handler now says, every request that it left silent so far.
  void answerHeld();

 private:
  void accept();

  Handler handler_;
  QTcpServer server_;
  std::vector<HTTPRequest> requests_;
  std::vector<std::pair<QPointer<QTcpSocket>, HTTPRequest>> held_;
};

}  // namespace vx::testing
