/*
 * Runs update checks: the timer or the user starts a fetch, its outcome reaches the driver as an
 * offer, a no-update notice or an error, and the timer is armed again. Actions handed to the
 * driver carry the session number they were made in, and raising `session_` makes the older ones
 * stale. The record of the last check and the skipped version is loaded once and saved after each
 * change. An accepted offer only opens a web page.
 */
#include "UpdateBanner/Engine/FeedEngine.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QNetworkAccessManager>

#include "UpdateBanner/Engine/Feed/UpdateFeed.h"
#include "UpdateBanner/Engine/ProgramFacts.h"

namespace updateengine {
namespace {

using Clock = std::chrono::system_clock;

// Replaces the first %1 only, and a "%1" inside the value is left alone.
std::string fill(std::string text, const std::string& value) {
  const auto at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

UpdateError fetchError(const FetchFailure& failure) {
  using Kind = FetchFailure::Kind;
  switch (failure.kind) {
    case Kind::httpStatus:
      return {UpdateError::Kind::httpStatus,
              fill("The update server answered with status %1.", std::to_string(failure.status))};
    case Kind::tooLarge: return {UpdateError::Kind::tooLarge, "The update feed is larger than 1 MiB."};
    case Kind::timedOut: return {UpdateError::Kind::timedOut, "The update server took too long to answer."};
    case Kind::unreachable: break;
  }
  return {UpdateError::Kind::unreachable, "The update server couldn’t be reached."};
}

}  // namespace

FeedEngineSettings FeedEngineSettings::forProgram(std::string feedAddress) {
  const ProgramFacts facts = programFacts();
  return {std::move(feedAddress), facts.version, facts.name};
}

// The reply action of one offer. When the driver drops the action uncalled, the engine stops
// waiting for it.
struct FeedEngine::ReplyToken {
  // Turns null when the engine is destroyed, since a driver may keep the action for longer.
  QPointer<FeedEngine> engine;
  std::uint64_t session = 0;
  UpdateItem item;
  bool used = false;

  // Runs when the last copy of the action is gone, as the copies share one token.
  ~ReplyToken() {
    if (!used && engine) engine->replyDropped(session);
  }
};

// `address_` reads `settings_`, which must therefore be declared before it in the class: members
// are built in that order.
FeedEngine::FeedEngine(Settings settings, UpdateUserDriver& driver, Services services, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      address_(acceptedAddress(settings_.feedAddress)),
      driver_(driver),
      services_(std::move(services)) {
  if (!services_.store) services_.store = std::make_shared<MemoryUpdateStore>();
  if (!services_.now) services_.now = [] { return Clock::now(); };
  if (!services_.openURL) services_.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  record_ = services_.store->load();
}

FeedEngine::~FeedEngine() = default;

std::optional<QUrl> FeedEngine::acceptedAddress(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (address.empty() || !url.isValid() || url.host().isEmpty()) return std::nullopt;
  if (url.scheme() == "https") return url;
  const QHostAddress host(url.host());
  if (url.scheme() == "http" && (host == QHostAddress::LocalHost || host == QHostAddress::LocalHostIPv6)) return url;
  return std::nullopt;
}

std::optional<std::string> FeedEngine::start() {
  // An empty address is no error here: the engine starts, but arm() sets no timer.
  if (!settings_.feedAddress.empty() && !address_) {
    return "the update feed address is not an https address: " + settings_.feedAddress;
  }
  if (started_) return std::nullopt;
  started_ = true;
  startedAt_ = services_.now();
  arm();
  return std::nullopt;
}

void FeedEngine::checkForUpdates() {
  if (fetch_) {
    // A scheduled check under way becomes the user's: its outcome is shown, whatever it is.
    if (!std::exchange(userCheck_, true)) {
      driver_.userCheckStarted(cancelAction());
    } else if (driver_.answersUpdateInFocus()) {
      driver_.updateInFocus();
    }
    return;
  }
  // An offer still waiting for its answer is brought forward if the driver can do that; otherwise
  // a new check begins and makes that offer's session stale.
  if (awaitingReply_ && driver_.answersUpdateInFocus()) return driver_.updateInFocus();
  if (address_) return beginCheck(true);
  if (settings_.feedAddress.empty()) {
    return presentError({UpdateError::Kind::notConfigured,
                         "This copy of Vellumrix doesn’t check for updates itself. New versions come from wherever "
                         "you installed it."});
  }
  presentError({UpdateError::Kind::addressRefused,
                fill("The update address built into this copy of %1 isn’t an https address.", settings_.appName)});
}

void FeedEngine::beginCheck(bool userInitiated) {
  // From here on, actions and outcomes of earlier sessions no longer match.
  ++session_;
  awaitingReply_ = false;
  userCheck_ = userInitiated;
  if (services_.timer) services_.timer->stop();
  if (network_ == nullptr) network_ = new QNetworkAccessManager(this);
  const QByteArray userAgent = QByteArray::fromStdString(settings_.appName + "/" + settings_.runningVersion);
  fetch_ = std::make_unique<FeedFetch>(
      *network_, *address_, userAgent, services_.transferBound,
      [this, session = session_](FetchOutcome outcome) { fetchEnded(session, std::move(outcome)); });
  // Comes after `fetch_` is set, because cancel() does nothing without a fetch and the driver may
  // cancel at once.
  if (userInitiated) driver_.userCheckStarted(cancelAction());
}

CancelAction FeedEngine::cancelAction() {
  return [self = QPointer(this), session = session_] {
    if (self) self->cancel(session);
  };
}

void FeedEngine::cancel(std::uint64_t session) {
  if (session != session_ || !fetch_) return;
  fetch_.reset();
  // A second call of the same cancel action, or an outcome already on its way, now finds another
  // session.
  ++session_;
  driver_.dismissInstallation();
  arm();
  emit checkEnded();
}

void FeedEngine::fetchEnded(std::uint64_t session, FetchOutcome outcome) {
  if (session != session_) return;
  // Called from inside the fetch: it goes once the event loop is back.
  fetch_.release()->deleteLater();
  // Noted for failed fetches too, so a server that is down is asked again after the usual interval
  // and not straight away.
  record_.lastCheck = services_.now();
  saveRecord();
  if (const auto* failure = std::get_if<FetchFailure>(&outcome)) {
    // Failures of scheduled checks stay silent.
    if (userCheck_) presentError(fetchError(*failure));
  } else {
    try {
      present(session, parseUpdateFeed(std::get<std::string>(outcome)));
    } catch (const UpdateFeedError&) {
      if (userCheck_) presentError({UpdateError::Kind::unreadableFeed, "The update feed couldn’t be read."});
    }
  }
  // Has to follow the release of the fetch, as arm() returns early while one is held.
  arm();
  emit checkEnded();
}

void FeedEngine::present(std::uint64_t session, const std::vector<UpdateItem>& items) {
  if (auto offer = chooseOffer(items, settings_.runningVersion, record_.skippedVersion)) {
    auto token = std::make_shared<ReplyToken>();
    token->engine = this;
    token->session = session;
    token->item = *offer;
    // Set before the driver is told, because it may reply from within the call.
    awaitingReply_ = true;
    driver_.offerFound(*offer, UpdateState{userCheck_, 0}, [token](UpdateReply reply) {
      // Only the first call counts, whichever copy of the action makes it.
      if (std::exchange(token->used, true)) return;
      if (token->engine) token->engine->replied(token->session, token->item, reply);
    });
    return;
  }
  if (!userCheck_) return;
  // Choosing again without the skipped version tells the two cases apart: running 1.1 with 1.2
  // skipped, this finds 1.2 and the message says so.
  const bool skipped = chooseOffer(items, settings_.runningVersion, std::nullopt).has_value();
  const std::string running = settings_.appName + " " + settings_.runningVersion;
  driver_.noUpdateFound(
      skipped ? UpdateError{UpdateError::Kind::skipped, fill("%1 is the newest version you haven’t skipped.", running)}
              : UpdateError{UpdateError::Kind::upToDate, fill("%1 is the newest version.", running)},
      acknowledgeAction());
}

void FeedEngine::presentError(UpdateError error) {
  // Raised before the action below takes its number, so this error can be acknowledged while older
  // offers can no longer dismiss it.
  ++session_;
  awaitingReply_ = false;
  driver_.updaterError(error, acknowledgeAction());
}

AcknowledgeAction FeedEngine::acknowledgeAction() {
  return [self = QPointer(this), session = session_] {
    if (self && session == self->session_) self->driver_.dismissInstallation();
  };
}

void FeedEngine::replied(std::uint64_t session, const UpdateItem& item, UpdateReply reply) {
  // A late reply to an older offer still does what the user chose, but ends nothing shown now.
  const bool current = session == session_ && awaitingReply_;
  if (current) awaitingReply_ = false;
  if (reply == UpdateReply::install) openPage(item);
  if (reply == UpdateReply::skip) {
    record_.skippedVersion = item.version;
    saveRecord();
  }
  if (current) driver_.dismissInstallation();
}

void FeedEngine::replyDropped(std::uint64_t session) {
  // A token from an older session leaves the wait for a newer offer alone.
  if (session == session_) awaitingReply_ = false;
}

// The download page; an information-only item may have only its notes to show.
void FeedEngine::openPage(const UpdateItem& item) {
  for (const auto* link : {&item.downloadPage, &item.releaseNotesLink, &item.fullReleaseNotesLink}) {
    if (!*link || !isWebLink(**link)) continue;
    const QUrl url(QString::fromStdString(**link), QUrl::StrictMode);
    // Stops at the first link that can be opened; with none, nothing happens.
    if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http")) return services_.openURL(url);
  }
}

std::chrono::system_clock::time_point FeedEngine::nextDue() const {
  // The later of two times: a delay after the start and an interval after the last check, so
  // frequent restarts don't cause more checks.
  auto due = startedAt_ + firstCheckDelay;
  // A last check in the future (the clock was set back) would stop checks for as long: ignored.
  if (record_.lastCheck && *record_.lastCheck <= services_.now())
    due = std::max(due, *record_.lastCheck + checkInterval);
  return due;
}

void FeedEngine::arm() {
  if (!started_ || !address_ || fetch_) return;
  if (!services_.timer) services_.timer = makeQtUpdateTimer();
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextDue() - services_.now());
  // An overdue check gives a negative wait, raised to 0. A long wait is cut to the wake interval,
  // so the clock is read again in between and a sleep or a changed clock is noticed.
  services_.timer->start(std::clamp<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0), wakeInterval),
                         [this] {
                           // Waking doesn't mean a check is due; if it isn't, the timer is set for
                           // what remains.
                           if (services_.now() >= nextDue()) return beginCheck(false);
                           arm();
                         });
}

void FeedEngine::saveRecord() { services_.store->save(record_); }

}  // namespace updateengine
