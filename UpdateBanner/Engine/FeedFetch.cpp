#include "UpdateBanner/Engine/FeedFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace updateengine {
namespace {

// Bytes held between two reads: the cap is checked as the body arrives, not after.
constexpr qint64 readBufferBytes = 64 * 1024;

QNetworkRequest feedRequest(const QUrl& address, const QByteArray& userAgent) {
  QNetworkRequest request(address);
  // Uncompressed, so that the cap counts the bytes the parser will see.
  request.setRawHeader("Accept-Encoding", "identity");
  request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(maximumFeedRedirects);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  return request;
}

}  // namespace

FeedFetch::FeedFetch(QNetworkAccessManager& network, const QUrl& address, const QByteArray& userAgent,
                     std::chrono::milliseconds bound, std::function<void(FetchOutcome)> done, QObject* parent)
    : QObject(parent), bound_(new QTimer(this)), done_(std::move(done)) {
  // Qt's own transfer timeout counts only silence; a server that trickles must still end.
  bound_->setSingleShot(true);
  connect(bound_, &QTimer::timeout, this, [this] {
    fail({FetchFailure::Kind::timedOut, 0, "the transfer took too long"});
  });
  bound_->start(bound);
  reply_ = network.get(feedRequest(address, userAgent));
  reply_->setReadBufferSize(readBufferBytes);
  connect(reply_, &QNetworkReply::metaDataChanged, this, &FeedFetch::checkLength);
  connect(reply_, &QNetworkReply::readyRead, this, &FeedFetch::readBody);
  connect(reply_, &QNetworkReply::finished, this, &FeedFetch::finish);
}

FeedFetch::~FeedFetch() {
  done_ = nullptr;
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
}

void FeedFetch::checkLength() {
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() > maximumFeedBytes) {
    fail({FetchFailure::Kind::tooLarge, 0, "the announced length is over the cap"});
  }
}

void FeedFetch::readBody() {
  // Read one byte past the cap at most: enough to know it was passed.
  const qint64 room = maximumFeedBytes + 1 - static_cast<qint64>(body_.size());
  const QByteArray piece = reply_->read(room);
  body_.append(piece.constData(), static_cast<std::size_t>(piece.size()));
  if (static_cast<qint64>(body_.size()) > maximumFeedBytes) {
    fail({FetchFailure::Kind::tooLarge, 0, "the body passed the cap"});
  }
}

void FeedFetch::finish() {
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError error = reply_->error();
  // A refused or endless redirect has a 3xx status but no answer from the feed itself.
  const bool redirectRefused =
      error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError;
  if (status == 0 || redirectRefused) {
    return fail({FetchFailure::Kind::unreachable, status, reply_->errorString().toStdString()});
  }
  if (status != 200) return fail({FetchFailure::Kind::httpStatus, status, "status " + std::to_string(status)});
  if (error != QNetworkReply::NoError) {
    return fail({FetchFailure::Kind::unreachable, status, reply_->errorString().toStdString()});
  }
  while (done_ && reply_ && reply_->bytesAvailable() > 0) readBody();
  if (done_) deliver(std::move(body_));
}

void FeedFetch::fail(FetchFailure failure) { deliver(std::move(failure)); }

void FeedFetch::deliver(FetchOutcome outcome) {
  bound_->stop();
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
  // The receiver may destroy this fetch: nothing here runs after the call.
  if (auto done = std::exchange(done_, nullptr)) done(std::move(outcome));
}

}  // namespace updateengine
