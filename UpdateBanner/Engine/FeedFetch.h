#pragma once
// One GET of the feed: at most 1 MiB of real bytes, one bound on the whole transfer, status 200
// only. The outcome is delivered once, on the thread that made the fetch; destroying the fetch
// aborts it without a word.

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <string>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace updateengine {

inline constexpr qint64 maximumFeedBytes = 1024 * 1024;
inline constexpr int maximumFeedRedirects = 5;

struct FetchFailure {
  enum class Kind { unreachable, httpStatus, tooLarge, timedOut };
  Kind kind = Kind::unreachable;
  int status = 0;      // the final HTTP status, when there was one
  std::string detail;  // the transport's own words, for logs and tests

  bool operator==(const FetchFailure&) const = default;
};

using FetchOutcome = std::variant<std::string, FetchFailure>;

class FeedFetch : public QObject {
  Q_OBJECT

 public:
  FeedFetch(QNetworkAccessManager& network, const QUrl& address, const QByteArray& userAgent,
            std::chrono::milliseconds bound, std::function<void(FetchOutcome)> done, QObject* parent = nullptr);
  ~FeedFetch() override;

 private:
  void checkLength();
  void readBody();
  void finish();
  void fail(FetchFailure failure);
  void deliver(FetchOutcome outcome);

  QPointer<QNetworkReply> reply_;
  QTimer* bound_;
  std::string body_;
  std::function<void(FetchOutcome)> done_;
};

}  // namespace updateengine
