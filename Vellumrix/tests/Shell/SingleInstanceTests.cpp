// One running program per user: the message a later launch sends, the election, the server and
// the built program handing its files over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include "Vellumrix/Shell/SingleInstance.h"
#include "support/Spawn.h"

using namespace vx::shell;
using Status = InstanceMessageDecoding::Status;

namespace {

std::string framed(std::string_view body) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((body.size() >> (24 - 8 * i)) & 0xFF);
  return out + std::string(body);
}

using namespace std::literals;

InstanceMessage openMessage(std::vector<std::filesystem::path> paths) {
  return {InstanceMessage::Kind::open, std::move(paths)};
}

// "open" with `count` copies of `path`.
std::string openBody(const std::string& path, std::size_t count) {
  std::string body("open\0", 5);
  for (std::size_t i = 0; i < count; ++i) body += path + '\0';
  return body;
}

}  // namespace

TEST(InstanceMessage, DecodesWhatASecondLaunchSends) {
  struct Case {
    std::string bytes;
    Status status;
    std::optional<InstanceMessage> message;
  };
  const std::vector<Case> cases = {
      {framed("reopen\0"sv), Status::complete, InstanceMessage{}},
      {framed("open\0/a/b.dbf\0/c\0"sv), Status::complete, openMessage({"/a/b.dbf", "/c"})},
      {framed("open\0/data/M\xFCller.dbf\0"sv), Status::complete, openMessage({"/data/M\xFCller.dbf"})},
      {"", Status::incomplete, std::nullopt},
      {"\0\0\0"s, Status::incomplete, std::nullopt},
      {framed("open\0/a\0"sv).substr(0, 9), Status::incomplete, std::nullopt},
      {"\0\0\0\0"s, Status::invalid, std::nullopt},
      {"\0\x80\0\0open\0"s, Status::invalid, std::nullopt},               // announces more than 8 MiB
      {framed("reopen\0"sv) + "x", Status::complete, InstanceMessage{}},  // the rest is the next frame's
      {framed("open\0"sv), Status::invalid, std::nullopt},
      {framed("reopen\0/a\0"sv), Status::invalid, std::nullopt},
      {framed("open\0relative.dbf\0"sv), Status::invalid, std::nullopt},
      {framed("open\0/a\0\0"sv), Status::invalid, std::nullopt},
      {framed("open\0/a"sv), Status::invalid, std::nullopt},
      {framed("quit\0"sv), Status::invalid, std::nullopt},
      {framed("garbage"), Status::invalid, std::nullopt},
      // A path no file can have, and more paths than any launch passes.
      {framed(openBody("/" + std::string(maxInstancePathBytes - 1, 'n'), 1)), Status::complete,
       openMessage({"/" + std::string(maxInstancePathBytes - 1, 'n')})},
      {framed(openBody("/" + std::string(maxInstancePathBytes, 'n'), 1)), Status::invalid, std::nullopt},
      {framed(openBody("/a", 1) + "/" + std::string(maxInstancePathBytes, 'n') + '\0'), Status::invalid, std::nullopt},
      {framed(openBody("/", maxInstancePaths)), Status::complete,
       openMessage(std::vector<std::filesystem::path>(maxInstancePaths, "/"))},
      {framed(openBody("/", maxInstancePaths + 1)), Status::invalid, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const auto decoded = decodeInstanceMessage(c.bytes);
    EXPECT_EQ(decoded.status, c.status);
    EXPECT_EQ(decoded.message, c.message);
  }
}

TEST(InstanceMessage, EncodesOnlyWhatTheDecoderTakes) {
  for (const auto& message : {InstanceMessage{}, openMessage({"/x/\xE9t\xE9.dbf", "/y folder"})}) {
    const auto bytes = encodeInstanceMessage(message);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(decodeInstanceMessage(*bytes).message, message);
  }
  EXPECT_FALSE(encodeInstanceMessage(openMessage({})));
  EXPECT_FALSE(encodeInstanceMessage(openMessage({"relative"})));
  EXPECT_FALSE(encodeInstanceMessage({InstanceMessage::Kind::reopen, {"/a"}}));
  EXPECT_FALSE(encodeInstanceMessage(openMessage({"/" + std::string(maxInstancePathBytes, 'a')})));
  EXPECT_FALSE(encodeInstanceMessage(openMessage(std::vector<std::filesystem::path>(maxInstancePaths + 1, "/a"))));
  // Just at the size limit, with the longest paths; a byte more is refused.
  const std::size_t pathBudget = maxInstanceMessageBytes - 4 - 5;
  std::vector<std::filesystem::path> paths(pathBudget / (maxInstancePathBytes + 1),
                                           "/" + std::string(maxInstancePathBytes - 1, 'a'));
  paths.emplace_back("/" + std::string(pathBudget % (maxInstancePathBytes + 1) - 2, 'b'));
  const auto atLimit = encodeInstanceMessage(openMessage(paths));
  ASSERT_TRUE(atLimit);
  EXPECT_EQ(atLimit->size(), maxInstanceMessageBytes);
  EXPECT_EQ(decodeInstanceMessage(*atLimit).message, openMessage(paths));
  paths.back() += "b";
  EXPECT_FALSE(encodeInstanceMessage(openMessage(paths)));
}

TEST(InstanceMessage, ManyFilesGoInSeveralMessagesThatJoinBackInOrder) {
  struct Case {
    const char* name;
    std::vector<std::filesystem::path> paths;
    std::size_t messages;
  };
  std::vector<std::filesystem::path> many, longOnes;
  for (std::size_t i = 0; i < 2 * pathsPerSentMessage + 5; ++i) many.emplace_back("/f/" + std::to_string(i) + ".dbf");
  // Long names fill a message's bytes long before its count.
  const std::size_t perMessage = (bytesPerSentMessage - 4 - 5) / (maxInstancePathBytes + 1);
  for (std::size_t i = 0; i < 2 * perMessage + 1; ++i) {
    std::string path = "/" + std::to_string(i) + "/";
    longOnes.emplace_back(path + std::string(maxInstancePathBytes - path.size(), 'x'));
  }
  const std::vector<Case> cases = {
      {"one", {"/a.dbf"}, 1},
      {"exactly a message", std::vector<std::filesystem::path>(pathsPerSentMessage, "/a"), 1},
      {"one more than a message", std::vector<std::filesystem::path>(pathsPerSentMessage + 1, "/a"), 2},
      {"more than the running program takes in one", std::vector<std::filesystem::path>(maxInstancePaths + 1, "/a"),
       maxInstancePaths / pathsPerSentMessage + 1},
      {"two messages and some", many, 3},
      {"long names", longOnes, 3},
  };
  for (const auto& c : cases) {
    const auto messages = openMessages(c.paths);
    ASSERT_TRUE(messages) << c.name;
    EXPECT_EQ(messages->size(), c.messages) << c.name;
    std::vector<std::filesystem::path> joined;
    for (const auto& message : *messages) {
      const auto bytes = encodeInstanceMessage(message);
      ASSERT_TRUE(bytes) << c.name;
      const auto decoded = decodeInstanceMessage(*bytes);
      ASSERT_EQ(decoded.status, Status::complete) << c.name;
      joined.insert(joined.end(), decoded.message->paths.begin(), decoded.message->paths.end());
    }
    EXPECT_EQ(joined, c.paths) << c.name;
  }
  EXPECT_FALSE(openMessages({}));
  EXPECT_FALSE(openMessages({"/a", "relative"}));
  EXPECT_FALSE(openMessages({"/" + std::string(maxInstancePathBytes, 'a')}));
}

// A launch's bytes as the running program reads them, whatever way they are split.
InstanceSession::Step readLaunch(std::string_view bytes, const std::vector<std::size_t>& cuts,
                                 std::vector<InstanceMessage>* committed = nullptr) {
  InstanceSession session;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : bytes.size();
    session.receive(bytes.substr(from, to - from));
    from = to;
    for (auto step = session.next(); step != InstanceSession::Step::more; step = session.next()) {
      if (step == InstanceSession::Step::acknowledge) continue;
      if (step == InstanceSession::Step::committed && committed) *committed = session.takeMessages();
      return step;
    }
  }
  return InstanceSession::Step::more;
}

TEST(InstanceMessage, ALaunchIsTakenOnlyWhenItCommitsAndTheSameHoweverItArrives) {
  using Step = InstanceSession::Step;
  const auto frames = encodeInstanceLaunch({openMessage({"/a.dbf", "/b.dbf"}), openMessage({"/c.dbf"})});
  ASSERT_TRUE(frames);
  EXPECT_EQ(frames->count, 3u) << "the greeting and two messages";
  const std::string launch = frames->frames + instanceCommit();
  std::string body = openBody("/a.dbf", 1) + "/b.dbf"s + '\0';
  std::string shortPrefix = framed(body);
  shortPrefix[3] = static_cast<char>(openBody("/a.dbf", 1).size());  // ends after the first path
  const std::string greeting = frames->frames.substr(0, frames->frames.find("open") - 4);
  struct Case {
    const char* name;
    std::string bytes;
    Step step;
  };
  const std::vector<Case> cases = {
      {"a whole launch", launch, Step::committed},
      {"bytes after the commit are never read", launch + "garbage", Step::committed},
      {"hung up before the commit", frames->frames, Step::more},
      {"a length shorter than the body", greeting + shortPrefix + instanceCommit(), Step::invalid},
      {"a length longer than the body", greeting + framed(body).replace(3, 1, 1, '\x20') + instanceCommit(),
       Step::more},
      {"an older launch: one message, no greeting", framed("open\0/a.dbf\0"sv), Step::invalid},
      {"a commit before any message", greeting + instanceCommit(), Step::invalid},
      {"a bad message among good ones", greeting + framed("open\0relative\0"sv) + instanceCommit(), Step::invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<InstanceMessage> whole;
    EXPECT_EQ(readLaunch(c.bytes, {}, &whole), c.step);
    // Split in two at every byte, and a byte at a time.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      std::vector<InstanceMessage> split;
      ASSERT_EQ(readLaunch(c.bytes, {cut}, &split), c.step) << "cut at " << cut;
      EXPECT_EQ(split, whole);
    }
    std::vector<std::size_t> everyByte(c.bytes.size());
    for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = i;
    EXPECT_EQ(readLaunch(c.bytes, everyByte), c.step);
    if (c.step == Step::committed) {
      EXPECT_EQ(whole, (std::vector{openMessage({"/a.dbf", "/b.dbf"}), openMessage({"/c.dbf"})}));
    }
  }
  // More than the running program holds for one launch is refused by the launch itself.
  const auto full = openMessage(std::vector<std::filesystem::path>(maxInstanceMessageBytes / (maxInstancePathBytes + 2),
                                                                   "/" + std::string(maxInstancePathBytes - 1, 'a')));
  const std::size_t fullSize = encodeInstanceMessage(full)->size();
  EXPECT_TRUE(encodeInstanceLaunch(std::vector(maxInstanceLaunchBytes / fullSize - 1, full)));
  EXPECT_FALSE(encodeInstanceLaunch(std::vector(maxInstanceLaunchBytes / fullSize + 1, full)));
}

class SingleInstance : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    address_ = InstanceAddress::inFolder(runtime_.path());
  }

  // Hands messages over as a launch does, from a thread of its own while this one serves.
  HandOver launch(const std::vector<InstanceMessage>& messages, std::chrono::milliseconds timeout = 30s) {
    std::atomic<bool> done = false;
    HandOver result{};
    std::thread sender([&] {
      result = handOver(address_, messages, timeout);
      done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000)) << "a launch ends at its deadline";
    sender.join();
    return result;
  }

  // Writes raw bytes as a launch would, reads acknowledgements until `acknowledgements` came or
  // the server hung up, then hangs up itself; what came back.
  std::string exchange(const std::string& bytes, std::size_t acknowledgements = SIZE_MAX) {
    QLocalSocket socket;
    socket.connectToServer(address_.socket);
    if (!socket.waitForConnected(5000)) return "unreachable";
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    std::string replies;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          socket.waitForReadyRead(1);
          replies += socket.readAll().toStdString();
          return replies.size() >= acknowledgements || socket.state() != QLocalSocket::ConnectedState;
        },
        30000))
        << "the server lets every connection go in the end";
    return replies;
  }

  // The test becomes the running program: it holds the lock and listens, its messages heard in
  // received_.
  void becomeTheRunningProgram() {
    lock_ = std::make_unique<InstanceLock>(address_);
    ASSERT_EQ(lock_->elect(), InstanceLock::Election::primary);
    server_ = std::make_unique<InstanceServer>();
    ASSERT_TRUE(server_->listen(address_));
    received_ = std::make_unique<QSignalSpy>(server_.get(), &InstanceServer::messageReceived);
  }
  // Every connection has been let go, and what it brought has been heard.
  bool holdsNoConnection() {
    const bool none = QTest::qWaitFor([&] { return server_->findChildren<QLocalSocket*>().isEmpty(); }, 30000);
    // The messages of a launch that committed last were posted before its connection went.
    QCoreApplication::sendPostedEvents();
    return none;
  }
  std::vector<InstanceMessage> heard() const {
    std::vector<InstanceMessage> messages;
    for (const auto& signal : *received_) messages.push_back(signal[0].value<InstanceMessage>());
    return messages;
  }
  // What a launch of the built program needs to find this one.
  std::map<std::string, std::string> launchEnvironment() const {
    return {{"XDG_RUNTIME_DIR", runtime_.path().toStdString()}, {"QT_QPA_PLATFORM", "offscreen"}};
  }

  QTemporaryDir runtime_;
  InstanceAddress address_;
  std::unique_ptr<InstanceLock> lock_;
  std::unique_ptr<InstanceServer> server_;
  std::unique_ptr<QSignalSpy> received_;
};

TEST_F(SingleInstance, TheFirstLaunchHoldsTheLockAndLaterOnesHandOver) {
  InstanceLock first(address_);
  EXPECT_EQ(first.elect(), InstanceLock::Election::primary);
  InstanceLock second(address_);
  EXPECT_EQ(second.elect(), InstanceLock::Election::secondary);
  InstanceLock nowhere(InstanceAddress::inFolder("/nonexistent/folder"));
  EXPECT_EQ(nowhere.elect(), InstanceLock::Election::unavailable);
}

TEST_F(SingleInstance, BadLaunchesAreDroppedAndTheNextGoodOneArrives) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  server_->setReadTimeout(std::chrono::milliseconds(100));
  const auto good = encodeInstanceLaunch({openMessage({"/a.dbf"})});
  const std::string greeting = good->frames.substr(0, good->frames.size() - framed("open\0/a.dbf\0"sv).size());
  std::string oversized = "\0\x80\0\1"s;  // announces more than 8 MiB
  oversized.append(4096, 'a');
  EXPECT_EQ(exchange("garbage"), "");
  EXPECT_EQ(exchange(framed("open\0/a.dbf\0"sv)), "") << "an older launch is never told it was heard";
  EXPECT_EQ(exchange(greeting + framed("open\0relative.dbf\0"sv)), "\x06");
  EXPECT_EQ(exchange(greeting + oversized), "\x06");
  EXPECT_EQ(exchange(good->frames.substr(0, good->frames.size() - 2)), "\x06") << "too slow: never finished";
  server_->setReadTimeout(30s);  // the launches from here on take however long the machine needs
  EXPECT_EQ(exchange(good->frames, good->count), "\x06\x06") << "hung up before its commit";
  EXPECT_EQ(exchange(good->frames + instanceCommit().substr(0, 5), good->count), "\x06\x06") << "half a commit";
  EXPECT_EQ(launch({openMessage({"/b.dbf"})}), HandOver::delivered);
  ASSERT_TRUE(holdsNoConnection());
  EXPECT_EQ(heard(), std::vector{openMessage({"/b.dbf"})});
}

TEST_F(SingleInstance, ALaunchOfSeveralMessagesArrivesWholeAndInOrder) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  const std::vector messages{openMessage({"/a.dbf", "/b.dbf"}), openMessage({"/c.dbf"}), InstanceMessage{}};
  EXPECT_EQ(launch(messages), HandOver::delivered);
  EXPECT_TRUE(QTest::qWaitFor([&] { return received_->size() == 3; }, 30000));
  EXPECT_EQ(heard(), messages);
}

// A process of the user's that holds connections open, in a child so that they take none of this
// process's descriptors.
class Hoarder {
 public:
  Hoarder(const InstanceAddress& address, int connections) {
    if (::pipe(ready_) != 0) return;
    const QByteArray path = QFile::encodeName(address.socket);
    child_ = ::fork();
    if (child_ != 0) return;
    // Nothing of the server's may stay open here: an inherited listening socket would live on.
    for (int fd = 3; fd < 4096; ++fd) {
      if (fd != ready_[1]) ::close(fd);
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    for (int i = 0; i < connections; ++i) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::close(fd);
    }
    (void)!::write(ready_[1], "x", 1);
    for (;;) ::pause();
  }
  ~Hoarder() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    ::close(ready_[0]);
    ::close(ready_[1]);
  }
  // While the server takes the connections.
  bool waitUntilHeld() {
    QEventLoop loop;
    QSocketNotifier ready(ready_[0], QSocketNotifier::Read);
    QObject::connect(&ready, &QSocketNotifier::activated, &loop, [&] { loop.exit(1); });
    QTimer::singleShot(60000, &loop, [&] { loop.exit(0); });
    return loop.exec() == 1;
  }

 private:
  int ready_[2] = {-1, -1};
  pid_t child_ = -1;
};

int openDescriptors() {
  return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

TEST_F(SingleInstance, TheChannelOutlivesMoreConnectionsThanItsDescriptors) {
  struct Case {
    const char* name;
    int connections;
    std::size_t held;
    bool fewDescriptors;
    bool socketFileDeleted;
  };
  const std::vector<Case> cases = {
      {"more connections than it holds", 1100, 16, false, false},
      {"more connections than its descriptors", 1100, 64, true, false},
      {"its socket file deleted", 0, 64, false, true},
  };
  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
  // The limit comes back however a case ends.
  const std::unique_ptr<rlimit, void (*)(rlimit*)> restore(&original,
                                                           [](rlimit* limit) { ::setrlimit(RLIMIT_NOFILE, limit); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
    server_->setMaxConnections(c.held);
    server_->setWatchInterval(std::chrono::milliseconds(20));
    {
      Hoarder hoarder(address_, c.connections);
      if (c.fewDescriptors) {
        rlimit few = original;
        few.rlim_cur = static_cast<rlim_t>(openDescriptors() + 24);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
      }
      if (c.socketFileDeleted) ASSERT_TRUE(QFile::remove(address_.socket));
      EXPECT_TRUE(hoarder.waitUntilHeld());
      // Still held: the launch comes after the burst, not after its end.
      EXPECT_EQ(launch({openMessage({"/after.dbf"})}), HandOver::delivered);
      EXPECT_TRUE(QTest::qWaitFor([&] { return received_->size() == 1; }, 30000));
      EXPECT_EQ(heard(), std::vector{openMessage({"/after.dbf"})});
      ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
    }
    server_.reset();
    lock_.reset();
  }
}

TEST_F(SingleInstance, ASocketLeftByADeadProgramIsTakenOver) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray path = address_.socket.toLocal8Bit();
  std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);  // the file stays, nobody listens
  EXPECT_EQ(handOver(address_, {InstanceMessage{}}, std::chrono::milliseconds(200)), HandOver::noAnswer);
  InstanceServer server;
  ASSERT_TRUE(server.listen(address_));
  EXPECT_EQ(launch({InstanceMessage{}}), HandOver::delivered);
}

TEST_F(SingleInstance, AClosedServerDropsWhatItHasNotAcknowledged) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  const auto frames = encodeInstanceLaunch({openMessage({"/a.dbf"})});
  QLocalSocket socket;
  socket.connectToServer(address_.socket);
  ASSERT_TRUE(socket.waitForConnected(5000));
  socket.write(frames->frames.data(), 6);  // part of it
  socket.flush();
  QTest::qWait(50);
  server_->close();
  socket.write(frames->frames.data() + 6, static_cast<qint64>(frames->frames.size() - 6));
  socket.flush();
  EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 60000));
  EXPECT_EQ(socket.read(1), "");
  EXPECT_EQ(received_->count(), 0);
  EXPECT_EQ(handOver(address_, {InstanceMessage{}}, 200ms), HandOver::noAnswer) << "nobody listens";
}

TEST_F(SingleInstance, ALaunchWhileTheHolderQuitsTakesTheLockOnceItIsFree) {
  auto holder = std::make_unique<InstanceLock>(address_);
  ASSERT_EQ(holder->elect(), InstanceLock::Election::primary);
  InstanceLock later(address_);
  std::atomic<int> asked = 0;
  std::thread quitting([&] {
    while (asked == 0) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);
    holder->release();
  });
  const auto result = handOver(address_, {openMessage({"/a.dbf"})}, 60s, [&] {
    ++asked;
    return later.elect() == InstanceLock::Election::primary;
  });
  quitting.join();
  EXPECT_EQ(result, HandOver::vacated);
  EXPECT_GT(asked, 1) << "it waited for the lock";
  EXPECT_EQ(InstanceLock(address_).elect(), InstanceLock::Election::secondary);
  // A holder that never answers: the launch gives up at its deadline.
  later.release();
  InstanceLock stuck(address_);
  ASSERT_EQ(stuck.elect(), InstanceLock::Election::primary);
  EXPECT_EQ(handOver(address_, {InstanceMessage{}}, 200ms, [] { return false; }), HandOver::noAnswer);
}

TEST_F(SingleInstance, OnlyProcessesOfThisUserAreHeard) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_TRUE(peerIsThisUser(pair[0]));
  ::close(pair[0]);
  ::close(pair[1]);
  EXPECT_FALSE(peerIsThisUser(-1));
}

TEST_F(SingleInstance, TheBuiltProgramHandsItsFilesOverAsBytes) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  QSignalSpy& received = *received_;
  const auto env = launchEnvironment();
  // Relative names are made absolute against the launch's folder; a name that Qt would read as
  // one of its own options is a file like any other.
  // A name longer than any file can have goes too: the window says it can't be read.
  const std::string latin1 = "M\xFCller.dbf";
  const std::string tooLong = "/" + std::string(3, 'd') + "/" + std::string(5000, 'n') + ".dbf";
  const std::string here = std::filesystem::current_path().native();
  const pid_t opener = vx::testing::spawnProgram(VX_PROGRAM, {latin1, "/abs/plan.xml", "-style", tooLong}, env);
  ASSERT_TRUE(received.wait(60000));
  EXPECT_EQ(vx::testing::waitForExit(opener), 0);
  EXPECT_EQ(received[0][0].value<InstanceMessage>(), openMessage({std::filesystem::path(here) / latin1, "/abs/plan.xml",
                                                                  std::filesystem::path(here) / "-style", tooLong}));

  const pid_t reopener = vx::testing::spawnProgram(VX_PROGRAM, {}, env);
  ASSERT_TRUE(received.wait(60000));
  EXPECT_EQ(vx::testing::waitForExit(reopener), 0);
  EXPECT_EQ(received[1][0].value<InstanceMessage>(), InstanceMessage{});
}

TEST_F(SingleInstance, ALaunchWithMoreFilesThanOneMessageHandsThemAllOver) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  QSignalSpy& received = *received_;
  const auto env = launchEnvironment();
  std::vector<std::string> arguments;
  std::vector<std::filesystem::path> paths;
  for (std::size_t i = 0; i < maxInstancePaths + 20; ++i) {
    arguments.push_back("/files/" + std::to_string(i) + ".dbf");
    paths.emplace_back(arguments.back());
  }
  const pid_t opener = vx::testing::spawnProgram(VX_PROGRAM, arguments, env);
  const auto messages = static_cast<qsizetype>((paths.size() + pathsPerSentMessage - 1) / pathsPerSentMessage);
  while (received.size() < messages && received.wait(60000)) {
  }
  EXPECT_EQ(vx::testing::waitForExit(opener), 0);
  ASSERT_EQ(received.size(), messages);
  std::vector<std::filesystem::path> joined;
  for (const auto& signal : received) {
    const auto message = signal[0].value<InstanceMessage>();
    EXPECT_EQ(message.kind, InstanceMessage::Kind::open);
    joined.insert(joined.end(), message.paths.begin(), message.paths.end());
  }
  EXPECT_EQ(joined, paths);
}

TEST_F(SingleInstance, ALaunchTheStoppedProgramDidNotAnswerOpensNothing) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  std::vector<std::string> arguments;
  for (std::size_t i = 0; i < maxInstancePaths; ++i) arguments.push_back("/files/" + std::to_string(i) + ".dbf");
  // This process serves nothing while it waits, as if stopped: the launch gives up and says so.
  const pid_t opener = vx::testing::spawnProgram(VX_PROGRAM, arguments, launchEnvironment());
  EXPECT_EQ(vx::testing::waitForExit(opener), 1);
  // Resumed, it reads what the launch left and opens none of it; the next launch opens.
  EXPECT_EQ(launch({openMessage({"/after.dbf"})}), HandOver::delivered);
  ASSERT_TRUE(holdsNoConnection());
  EXPECT_EQ(heard(), std::vector{openMessage({"/after.dbf"})});
}
