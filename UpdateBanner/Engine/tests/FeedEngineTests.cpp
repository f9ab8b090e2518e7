/*
 * Runs the feed engine against a loopback HTTP server and compares the driver steps, opened pages,
 * stored record and timer delays with what each case expects. Fixture ties the pieces together:
 * the server answers with one set response, the driver records the steps, and time moves only when
 * a test sets the clock and fires the timer. The engine's checkEnded signal tells a test that a
 * check is over. The time bound is handed over when an engine is made, so a test that changes it
 * must call make again.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include "TestSupport/LoopbackHTTPServer.h"
#include "UpdateBanner/Engine/FeedEngine.h"
#include "support/RecordingDriver.h"

namespace updateengine {
namespace {

using namespace std::chrono_literals;
using testing::RecordingDriver;
using vx::testing::HTTPRequest;
using vx::testing::HTTPResponse;
using vx::testing::LoopbackHTTPServer;
using Clock = std::chrono::system_clock;
using Steps = std::vector<std::string>;

// How long a check may take to end on a loaded machine under the sanitizers: longer than the
// fixture's 30 s bound, so that only the bound decides a time-out.
constexpr int patience = 60'000;

// Wraps the items in a channel that declares the vx prefix, which their elements need. The items
// go in as they are, so a case can pass odd or hostile markup.
std::string feed(const std::string& items) {
  return R"(<?xml version="1.0" encoding="utf-8"?><rss version="2.0" xmlns:vx="urn:vellumrix:update:1"><channel>)" +
         items + "</channel></rss>";
}

// An argument for more replaces the default link instead of adding to it, so an item given only
// the informationOnly element has no page at all.
std::string item(const std::string& version, const std::string& more = "<link>https://example.com/get</link>") {
  return "<item><vx:version>" + version + "</vx:version>" + more + "</item>";
}

// A timer the test fires by hand.
struct ManualTimer : UpdateTimer {
  // Shows what the last start asked for. Running the timer leaves it set; only stop clears it.
  std::optional<std::chrono::milliseconds> delay;
  std::function<void()> fire;
  void start(std::chrono::milliseconds d, std::function<void()> f) override {
    delay = d;
    fire = std::move(f);
  }
  void stop() override {
    delay.reset();
    fire = nullptr;
  }
  // The callback is taken out before it is called, so a start made inside it arms the timer for
  // the next run. With nothing armed, the call throws std::bad_function_call.
  void run() { std::exchange(fire, nullptr)(); }
};

// One engine over a loopback feed, with a hand clock, a hand timer and a recorded browser.
struct Fixture {
  // The server is built before response_, which works because its handler reads response_ only
  // when a request arrives. An empty address stands for the server's own feed.
  explicit Fixture(HTTPResponse response, std::string address = {})
      : server([this](const HTTPRequest&) { return response_; }), response_(std::move(response)) {
    make(address.empty() ? server.url("/feed.xml").toString().toStdString() : address);
  }

  // Acts as a restart of the program: a new engine over the same store, clock and driver. The old
  // engine is destroyed first, so two engines never report to the one driver.
  void make(const std::string& address, std::string running = "1.0") {
    engine.reset();
    FeedEngine::Services services;
    services.store = store;
    auto manual = std::make_unique<ManualTimer>();
    // A plain pointer, since the engine takes the timer over. Each make replaces it, so a copy
    // from before must not be used afterwards.
    timer = manual.get();
    services.timer = std::move(manual);
    services.now = [this] { return now; };
    services.openURL = [this](const QUrl& url) { opened.push_back(url.toString().toStdString()); };
    services.transferBound = bound;
    engine =
        std::make_unique<FeedEngine>(FeedEngine::Settings{address, running, "Vellumrix"}, driver, std::move(services));
  }

  // Runs one check and waits for its end.
  void check(bool user) {
    // QSignalSpy::wait counts only signals that arrive while it waits, so this helper suits checks
    // that end through the event loop, not ones that end inside the call. A failed ASSERT here
    // leaves only the helper; the calling test runs on.
    QSignalSpy ended(engine.get(), &FeedEngine::checkEnded);
    if (user) {
      engine->checkForUpdates();
    } else {
      ASSERT_EQ(engine->start(), std::nullopt);
      // Firing the timer is not enough, because the engine looks at the clock when it wakes. 60 s
      // is the shortest wait it sets after a start.
      now += 60s;
      timer->run();
    }
    ASSERT_TRUE(ended.wait(patience));
  }

  LoopbackHTTPServer server;
  HTTPResponse response_;
  RecordingDriver driver;
  // Outlives the engines made over it, which is how a test sees a record carried over a restart.
  std::shared_ptr<MemoryUpdateStore> store = std::make_shared<MemoryUpdateStore>();
  ManualTimer* timer = nullptr;
  Clock::time_point now = Clock::time_point(std::chrono::hours(480000));
  std::chrono::milliseconds bound = 30s;
  std::vector<std::string> opened;
  // Declared last so that it is destroyed first: its callbacks read now and opened, and it reports
  // to driver.
  std::unique_ptr<FeedEngine> engine;
};

HTTPResponse ok(std::string body) {
  return {200, {{"Content-Type", "application/rss+xml"}}, QByteArray::fromStdString(body)};
}

// The running version 1.0 is listed ahead of 2.0, so the offer has to come from comparing versions
// and not from taking the first item. The texts and links of the second item all differ, so two
// fields filled the wrong way round would show.
TEST(FeedEngine, UserCheckOffersTheNewerItemWithEveryField) {
  Fixture f(ok(feed(item("1.0") + R"(<item><vx:version>2.0</vx:version><vx:displayVersion>2.0 final</vx:displayVersion>
      <description format="html"><![CDATA[<p>New</p>]]></description><link>https://example.com/get/2</link>
      <vx:releaseNotesLink>https://example.com/n/2</vx:releaseNotesLink>
      <vx:fullReleaseNotesLink>https://example.com/n</vx:fullReleaseNotesLink><vx:critical/></item>)")));
  f.check(true);
  EXPECT_EQ(f.driver.steps, (Steps{"userCheckStarted", "offerFound"}));
  const UpdateItem expected{"2.0",
                            "2.0 final",
                            "<p>New</p>",
                            "html",
                            "https://example.com/n/2",
                            "https://example.com/n",
                            "https://example.com/get/2",
                            true,
                            false};
  EXPECT_EQ(f.driver.item, expected);
  EXPECT_EQ(f.driver.state, (UpdateState{true, 0}));
  ASSERT_EQ(f.server.requests().size(), 1u);
  const HTTPRequest& request = f.server.requests()[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, "/feed.xml");
  // Identity asks for an uncompressed body. The agent is the program's name and running version
  // joined by a slash.
  EXPECT_EQ(request.header("Accept-Encoding"), "identity");
  EXPECT_EQ(request.header("User-Agent"), "Vellumrix/1.0");
}

// Each answer of the server, checked by the user and on schedule.
TEST(FeedEngine, OutcomesOfUserAndScheduledChecks) {
  using Kind = UpdateError::Kind;
  // Entity a holds 16 characters and each of the eight entities b to i repeats the one before it
  // ten times, so expanding i would give 16 × 10^8, or 1.6 billion, characters. The document
  // itself stays under 1 KiB, so a limit on received bytes cannot catch it; the parser has to
  // refuse it.
  std::string bomb = R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaaaaaaaaaaaaaa">)";
  for (char name = 'b'; name <= 'i'; ++name) {
    std::string previous = "&" + std::string(1, static_cast<char>(name - 1)) + ";";
    bomb += "<!ENTITY " + std::string(1, name) + " \"";
    for (int i = 0; i < 10; ++i) bomb += previous;
    bomb += "\">";
  }
  bomb +=
      "]><rss><channel>" + item("2", "<link>https://e.com/</link><description>&i;</description>") + "</channel></rss>";
  const QByteArray twoMiB(2 * 1024 * 1024, ' ');
  struct Case {
    std::string name;
    HTTPResponse response;
    std::optional<std::string> skipped;
    std::string userStep;  // after "userCheckStarted"
    // Set where the user's check ends in an error or in no update; empty where it ends in an
    // offer.
    std::optional<Kind> kind;
    // When false, the scheduled check must end without a single driver step, even after an error.
    bool scheduledOffer = false;
    // Only the case about the bound has a short one: the others end long before it.
    std::chrono::milliseconds bound = 30s;
  };
  // The feed at the front is valid and offers version 2, so only the size can make this an error.
  // With no length announced, the excess can be noticed only while the body comes in.
  HTTPResponse noLength = ok(feed(item("2")) + std::string(twoMiB.size(), ' '));
  noLength.contentLength = false;
  // A byte every 5 ms of a feed padded to 200 KiB: still coming long after any bound.
  HTTPResponse trickle = ok(feed(item("2")) + std::string(200 * 1024, ' '));
  // 204,800 bytes at 5 ms each take about 1,024 s, against a bound of 300 ms and a patience of 60
  // s.
  trickle.trickle = 5ms;
  // Versions compare by value: 1.0.0 equals the running 1.0, and a skipped 2.0 covers an item
  // marked 2. With the newest version skipped, the 1.5 beside it is not offered instead. An item
  // whose only link is not a web address is passed over, so the user hears that nothing is newer.
  // The truncated feed stops after 120 characters, just inside the closing tag of the version.
  const std::vector<Case> cases = {
      {"newer", ok(feed(item("1.1"))), std::nullopt, "offerFound", std::nullopt, true},
      {"critical", ok(feed(item("2", "<link>https://e.com/</link><vx:critical/>"))), std::nullopt, "offerFound",
       std::nullopt, true},
      {"information only", ok(feed(item("2", "<vx:informationOnly/>"))), std::nullopt, "offerFound", std::nullopt,
       true},
      {"equal", ok(feed(item("1.0.0"))), std::nullopt, "noUpdateFound", Kind::upToDate},
      {"older", ok(feed(item("0.9"))), std::nullopt, "noUpdateFound", Kind::upToDate},
      {"skipped", ok(feed(item("1.5") + item("2"))), "2.0", "noUpdateFound", Kind::skipped},
      {"only a javascript page", ok(feed(item("2", "<link>javascript:alert(1)</link>"))), std::nullopt, "noUpdateFound",
       Kind::upToDate},
      {"only a file page", ok(feed(item("2", "<link>file:///tmp/x</link>"))), std::nullopt, "noUpdateFound",
       Kind::upToDate},
      {"entity bomb", ok(bomb), std::nullopt, "updaterError", Kind::unreadableFeed},
      {"unknown encoding", ok(R"(<?xml version="1.0" encoding="koi8-r"?><rss/>)"), std::nullopt, "updaterError",
       Kind::unreadableFeed},
      {"truncated", ok(feed(item("2")).substr(0, 120)), std::nullopt, "updaterError", Kind::unreadableFeed},
      {"2 MiB with its length", ok(std::string(twoMiB.size(), ' ')), std::nullopt, "updaterError", Kind::tooLarge},
      {"2 MiB without a length", noLength, std::nullopt, "updaterError", Kind::tooLarge},
      {"not found", {404, {}, "gone"}, std::nullopt, "updaterError", Kind::httpStatus},
      {"trickling", trickle, std::nullopt, "updaterError", Kind::timedOut, false, 300ms},
  };
  for (const auto& c : cases) {
    for (const bool user : {true, false}) {
      SCOPED_TRACE(c.name + (user ? ", user" : ", scheduled"));
      Fixture f(c.response);
      f.bound = c.bound;
      f.store->save({c.skipped, std::nullopt});
      // The constructor's engine already took the 30 s bound, so a second one is made to get the
      // case's bound, with the skipped version already in the store.
      f.make(f.server.url("/feed.xml").toString().toStdString());
      f.check(user);
      if (user) {
        EXPECT_EQ(f.driver.steps, (Steps{"userCheckStarted", c.userStep}));
        if (c.kind) {
          EXPECT_EQ(f.driver.error->kind, *c.kind) << f.driver.error->message;
        }
      } else {
        EXPECT_EQ(f.driver.steps, c.scheduledOffer ? Steps{"offerFound"} : Steps{});
      }
      if (f.driver.state) {
        EXPECT_EQ(f.driver.state->userInitiated, user);
      }
    }
  }
}

// The path carries the hop number. With 5 hops, /0 to /4 each redirect to the next and /5 serves
// the feed; with 6, the sixth redirect must end the check in an error.
TEST(FeedEngine, RedirectsAreFollowedUpToFive) {
  for (const int hops : {1, 5, 6}) {
    SCOPED_TRACE(hops);
    // The handler needs the server's own address, which is known only once the server exists. The
    // pointer is set before the engine sends its first request.
    LoopbackHTTPServer* self = nullptr;
    LoopbackHTTPServer server([&](const HTTPRequest& request) -> HTTPResponse {
      const int at = request.path.mid(1).toInt();
      if (at < hops) return {302, {{"Location", self->url(QString("/%1").arg(at + 1)).toEncoded()}}, {}};
      return ok(feed(item("2")));
    });
    self = &server;
    RecordingDriver driver;
    FeedEngine engine({server.url("/0").toString().toStdString(), "1.0", "Vellumrix"}, driver);
    QSignalSpy ended(&engine, &FeedEngine::checkEnded);
    engine.checkForUpdates();
    ASSERT_TRUE(ended.wait(patience));
    EXPECT_EQ(driver.steps.back(), hops <= 5 ? "offerFound" : "updaterError");
  }
}

// Goes through install, later and skip on one store. Skip comes last because its record would turn
// the checks after it into no update found.
TEST(FeedEngine, RepliesOpenThePageRecordTheSkipAndEndTheSession) {
  Fixture f(ok(feed(item("2", R"(<link>https://example.com/get</link>)"))));
  f.check(true);
  f.driver.reply(UpdateReply::install);
  f.driver.reply(UpdateReply::skip);  // a second call does nothing
  EXPECT_EQ(f.opened, (std::vector<std::string>{"https://example.com/get"}));
  EXPECT_EQ(f.driver.steps.back(), "dismissInstallation");
  EXPECT_EQ(f.store->load().skippedVersion, std::nullopt);

  f.driver.steps.clear();
  f.check(true);
  f.driver.reply(UpdateReply::later);
  EXPECT_EQ(f.driver.steps, (Steps{"userCheckStarted", "offerFound", "dismissInstallation"}));
  EXPECT_EQ(f.store->load().skippedVersion, std::nullopt);

  f.check(true);
  f.driver.reply(UpdateReply::skip);
  EXPECT_EQ(f.store->load().skippedVersion, "2");
  // Still the one page from the install reply: neither later nor skip opens anything.
  EXPECT_EQ(f.opened.size(), 1u);

  // The skip outlives the engine: a new one over the same store offers nothing.
  f.make(f.server.url("/feed.xml").toString().toStdString());
  f.driver.steps.clear();
  f.check(true);
  EXPECT_EQ(f.driver.steps, (Steps{"userCheckStarted", "noUpdateFound"}));
  EXPECT_EQ(f.driver.error->kind, UpdateError::Kind::skipped);
}

// The release notes link is a javascript address and is passed over, so the install reply opens
// the next link that is a web address. The item needs no download page to be offered.
TEST(FeedEngine, InformationOnlyOpensItsFirstWebLink) {
  Fixture f(ok(feed(item("2", R"(<vx:informationOnly/><vx:releaseNotesLink>javascript:x()</vx:releaseNotesLink>
      <vx:fullReleaseNotesLink>https://example.com/notes</vx:fullReleaseNotesLink>)"))));
  f.check(true);
  EXPECT_TRUE(f.driver.item->informationOnly);
  f.driver.reply(UpdateReply::install);
  EXPECT_EQ(f.opened, (std::vector<std::string>{"https://example.com/notes"}));
}

TEST(FeedEngine, WithoutAnAddressThereIsNoNetworkAndNoTimer) {
  // The space only keeps the constructor from choosing the server's address. The engine under test
  // is the next one, made with an empty address.
  Fixture f(ok(feed(item("2"))), " ");
  f.make("");
  // Having no address is no failure to start: there is no error text, but also no armed timer. The
  // explanation waits until the user asks for a check.
  EXPECT_EQ(f.engine->start(), std::nullopt);
  EXPECT_EQ(f.engine->feedAddress(), std::nullopt);
  EXPECT_FALSE(f.timer->delay);
  f.engine->checkForUpdates();
  EXPECT_EQ(f.driver.steps, (Steps{"updaterError"}));
  EXPECT_EQ(f.driver.error->kind, UpdateError::Kind::notConfigured);
  EXPECT_EQ(
      f.driver.error->message,
      "This copy of Vellumrix doesn’t check for updates itself. New versions come from wherever you installed it.");
  f.driver.acknowledge();
  EXPECT_EQ(f.driver.steps.back(), "dismissInstallation");
  EXPECT_TRUE(f.engine->findChildren<QNetworkAccessManager*>().isEmpty());
  EXPECT_TRUE(f.server.requests().empty());
}

TEST(FeedEngine, StartRefusesAddressesOtherThanHttpsOrTheLoopbackServer) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://updates.example.com/feed.xml", true},
      {"HTTPS://updates.example.com/feed.xml", true},
      {"http://127.0.0.1:8080/feed.xml", true},
      {"http://[::1]:8080/feed.xml", true},
      {"http://updates.example.com/feed.xml", false},
      {"http://localhost:8080/feed.xml", false},
      {"http://127.0.0.2/feed.xml", false},
      {"ftp://updates.example.com/feed.xml", false},
      {"file:///etc/feed.xml", false},
      {"https:///feed.xml", false},
      {"https://exa mple.com/", false},
  };
  for (const auto& [address, accepted] : cases) {
    SCOPED_TRACE(address);
    RecordingDriver driver;
    auto timer = std::make_unique<ManualTimer>();
    // Kept because the engine takes the timer over; whether its delay is set shows if start armed
    // it.
    ManualTimer* armed = timer.get();
    FeedEngine::Services services;
    services.timer = std::move(timer);
    FeedEngine engine({address, "1.0", "Vellumrix"}, driver, std::move(services));
    const auto error = engine.start();
    EXPECT_EQ(!error, accepted);
    EXPECT_EQ(engine.feedAddress().has_value(), accepted);
    EXPECT_EQ(armed->delay.has_value(), accepted);
    if (!accepted) {
      engine.checkForUpdates();
      EXPECT_EQ(driver.error->kind, UpdateError::Kind::addressRefused);
      EXPECT_TRUE(engine.findChildren<QNetworkAccessManager*>().isEmpty());
    }
  }
}

// A check is due 24 h after the last one, here 22 h after the start. The timer never sleeps longer
// than an hour, and its first delay after a start is at least 60 s.
TEST(FeedEngine, ChecksADayAfterTheLastAndNeverSoonerThanAMinuteAfterStart) {
  Fixture f(ok(feed(item("0.5"))));
  const auto start = f.now;
  f.store->save({std::nullopt, start - 2h});
  f.make(f.server.url("/feed.xml").toString().toStdString());
  ASSERT_EQ(f.engine->start(), std::nullopt);
  // Due in 22 h: the timer wakes hourly to look at the clock.
  EXPECT_EQ(f.timer->delay, std::chrono::milliseconds(1h));
  // 21 h are still left, so this wake sends nothing and only arms the timer again.
  f.now += 1h;
  f.timer->run();
  EXPECT_TRUE(f.server.requests().empty());
  EXPECT_EQ(f.timer->delay, std::chrono::milliseconds(1h));

  f.now = start + 22h;
  QSignalSpy ended(f.engine.get(), &FeedEngine::checkEnded);
  f.timer->run();
  ASSERT_TRUE(ended.wait(patience));
  EXPECT_EQ(f.server.requests().size(), 1u);
  EXPECT_EQ(f.store->load().lastCheck, start + 22h);
  EXPECT_EQ(f.timer->delay, std::chrono::milliseconds(1h));
  // Version 0.5 is older than the running 1.0, and a scheduled check that finds nothing stays
  // silent.
  EXPECT_TRUE(f.driver.steps.empty());

  // A last check in the future (the clock went back) does not hold checks off.
  f.store->save({std::nullopt, start + 1000h});
  f.make(f.server.url("/feed.xml").toString().toStdString());
  ASSERT_EQ(f.engine->start(), std::nullopt);
  EXPECT_EQ(f.timer->delay, std::chrono::milliseconds(60s));
  // Long overdue: still a minute after start.
  f.store->save({std::nullopt, start - 100h});
  f.make(f.server.url("/feed.xml").toString().toStdString());
  ASSERT_EQ(f.engine->start(), std::nullopt);
  EXPECT_EQ(f.timer->delay, std::chrono::milliseconds(60s));
}

// The user's request comes before the event loop runs again, so the scheduled request is still on
// its way. One request serves both, and the outcome is reported, which a scheduled check alone
// would not do for version 0.5.
TEST(FeedEngine, UserCheckDuringAScheduledOneMakesItTheUsers) {
  Fixture f(ok(feed(item("0.5"))));
  ASSERT_EQ(f.engine->start(), std::nullopt);
  f.now += 60s;
  QSignalSpy ended(f.engine.get(), &FeedEngine::checkEnded);
  f.timer->run();
  f.engine->checkForUpdates();
  ASSERT_TRUE(ended.wait(patience));
  EXPECT_EQ(f.server.requests().size(), 1u);
  EXPECT_EQ(f.driver.steps, (Steps{"userCheckStarted", "noUpdateFound"}));
}

TEST(FeedEngine, UserCheckWhileAnOfferAwaitsItsReplyFocusesIt) {
  Fixture f(ok(feed(item("2"))));
  f.check(true);
  // No wait here: the open offer is brought forward and the request count stays at one.
  f.engine->checkForUpdates();
  EXPECT_EQ(f.driver.steps.back(), "updateInFocus");
  EXPECT_EQ(f.server.requests().size(), 1u);

  // The driver lets go of the reply without calling it: the next check starts afresh.
  f.driver.reply = nullptr;
  f.check(true);
  EXPECT_EQ(f.server.requests().size(), 2u);
  EXPECT_EQ(f.driver.steps.back(), "offerFound");

  // A driver without the focus step gets a fresh check.
  f.driver.answersFocus = false;
  f.check(true);
  EXPECT_EQ(f.server.requests().size(), 3u);
}

TEST(FeedEngine, CancelEndsTheCheckWithoutAWord) {
  HTTPResponse silent;
  silent.silent = true;
  Fixture f(silent);
  QSignalSpy ended(f.engine.get(), &FeedEngine::checkEnded);
  f.engine->checkForUpdates();
  f.driver.cancel();
  // The signal comes from inside cancel, so the spy is counted here and not waited on.
  EXPECT_EQ(ended.size(), 1);
  EXPECT_EQ(f.driver.steps, (Steps{"userCheckStarted", "dismissInstallation"}));
  // A cancelled check does not count as done, so no time is stored for it.
  EXPECT_EQ(f.store->load().lastCheck, std::nullopt);
  // Lets queued events run: an error from the abandoned request must not reach the driver after
  // the dismissal.
  QCoreApplication::processEvents();
  EXPECT_EQ(f.driver.steps.size(), 2u);
}

}  // namespace
}  // namespace updateengine
