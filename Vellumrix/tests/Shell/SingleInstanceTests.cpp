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
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <thread>

#include "Vellumrix/Shell/SingleInstance.h"
#include "support/Spawn.h"

using namespace vx::shell;
using Step = InstanceSession::Step;

namespace {

// Puts the body's length before it in four bytes, the highest first: the seven bytes of "reopen\0"
// get 0, 0, 0, 7. The body isn't checked, so the tests can frame messages the encoder would
// refuse.
std::string framed(std::string_view body) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((body.size() >> (24 - 8 * i)) & 0xFF);
  return out + std::string(body);
}

using namespace std::literals;

InstanceMessage openMessage(std::vector<std::filesystem::path> paths) {
  return {InstanceMessage::Kind::open, std::move(paths)};
}

// The frame a launch of this build opens with.
std::string greeting() {
  // A launch's frames are the greeting followed by its messages, so cutting the known reopen frame
  // off the end leaves the greeting. The tests need not spell out its bytes.
  const std::string reopen = *encodeInstanceMessage(InstanceMessage{});
  const std::string frames = encodeInstanceLaunch({InstanceMessage{}})->frames;
  return frames.substr(0, frames.size() - reopen.size());
}

struct Reading {
  Step step;
  std::vector<InstanceMessage> messages;
};

// One frame as the running program reads it after a greeting.
Reading readFrame(std::string_view bytes) {
  // The greeting has to be acknowledged before any message is taken. After it a single step is
  // read, so bytes beyond the first frame stay unread in the session.
  InstanceSession session;
  session.receive(greeting());
  EXPECT_EQ(session.next(), Step::acknowledge);
  session.receive(bytes);
  const Step step = session.next();
  return {step, session.takeMessages()};
}

// "open" with `count` copies of `path`.
std::string openBody(const std::string& path, std::size_t count) {
  // The length is given because the string would otherwise end at the zero byte. A count of 0
  // leaves the bare "open\0", a message without paths.
  std::string body("open\0", 5);
  for (std::size_t i = 0; i < count; ++i) body += path + '\0';
  return body;
}

}  // namespace

TEST(InstanceMessage, ReadsWhatASecondLaunchSends) {
  struct Case {
    std::string bytes;
    Step step;
    std::optional<InstanceMessage> message;
  };
  // The sv and s literals keep the zero bytes inside them. The 9-byte piece is four bytes of
  // length and "open\0": a valid start whose path is still to come, so the session asks for more
  // instead of refusing it.
  const std::vector<Case> cases = {
      {framed("reopen\0"sv), Step::acknowledge, InstanceMessage{}},
      {framed("open\0/a/b.dbf\0/c\0"sv), Step::acknowledge, openMessage({"/a/b.dbf", "/c"})},
      {framed("open\0/data/M\xFCller.dbf\0"sv), Step::acknowledge, openMessage({"/data/M\xFCller.dbf"})},
      {"", Step::more, std::nullopt},
      {"\0\0\0"s, Step::more, std::nullopt},
      {framed("open\0/a\0"sv).substr(0, 9), Step::more, std::nullopt},
      {"\0\0\0\0"s, Step::invalid, std::nullopt},
      {"\0\x80\0\0open\0"s, Step::invalid, std::nullopt},                  // announces more than 8 MiB
      {framed("reopen\0"sv) + "x", Step::acknowledge, InstanceMessage{}},  // the rest is the next frame's
      {framed("open\0"sv), Step::invalid, std::nullopt},
      {framed("reopen\0/a\0"sv), Step::invalid, std::nullopt},
      {framed("open\0relative.dbf\0"sv), Step::invalid, std::nullopt},
      {framed("open\0/a\0\0"sv), Step::invalid, std::nullopt},
      {framed("open\0/a"sv), Step::invalid, std::nullopt},
      {framed("quit\0"sv), Step::invalid, std::nullopt},
      {framed("garbage"), Step::invalid, std::nullopt},
      // A path no file can have, and more paths than any launch passes.
      {framed(openBody("/" + std::string(maxInstancePathBytes - 1, 'n'), 1)), Step::acknowledge,
       openMessage({"/" + std::string(maxInstancePathBytes - 1, 'n')})},
      {framed(openBody("/" + std::string(maxInstancePathBytes, 'n'), 1)), Step::invalid, std::nullopt},
      {framed(openBody("/a", 1) + "/" + std::string(maxInstancePathBytes, 'n') + '\0'), Step::invalid, std::nullopt},
      {framed(openBody("/", maxInstancePaths)), Step::acknowledge,
       openMessage(std::vector<std::filesystem::path>(maxInstancePaths, "/"))},
      {framed(openBody("/", maxInstancePaths + 1)), Step::invalid, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const auto read = readFrame(c.bytes);
    EXPECT_EQ(read.step, c.step);
    // Whatever isn't acknowledged must leave no message behind, not even the good paths that came
    // before a bad one.
    EXPECT_EQ(read.messages, c.message ? std::vector{*c.message} : std::vector<InstanceMessage>{});
  }
}

TEST(InstanceMessage, EncodesOnlyWhatTheReaderTakes) {
  // Each message goes through the encoder and back through the reader, so the two have to agree on
  // the format, bytes that aren't UTF-8 included.
  for (const auto& message : {InstanceMessage{}, openMessage({"/x/\xE9t\xE9.dbf", "/y folder"})}) {
    const auto bytes = encodeInstanceMessage(message);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(readFrame(*bytes).messages, std::vector{message});
  }
  // The encoder refuses what the reader would: no paths, a relative path, a reopen that carries
  // one, a path one byte too long, and one path too many.
  EXPECT_FALSE(encodeInstanceMessage(openMessage({})));
  EXPECT_FALSE(encodeInstanceMessage(openMessage({"relative"})));
  EXPECT_FALSE(encodeInstanceMessage({InstanceMessage::Kind::reopen, {"/a"}}));
  EXPECT_FALSE(encodeInstanceMessage(openMessage({"/" + std::string(maxInstancePathBytes, 'a')})));
  EXPECT_FALSE(encodeInstanceMessage(openMessage(std::vector<std::filesystem::path>(maxInstancePaths + 1, "/a"))));
  // Just at the size limit, with the longest paths; a byte more is refused.
  const std::size_t pathBudget = maxInstanceMessageBytes - 4 - 5;
  // A path costs its own bytes and a closing zero, so the longest take `maxInstancePathBytes` + 1
  // each; as many are made as fit whole.
  std::vector<std::filesystem::path> paths(pathBudget / (maxInstancePathBytes + 1),
                                           "/" + std::string(maxInstancePathBytes - 1, 'a'));
  // Fills the rest exactly: of the remaining bytes one goes to the slash and one to the closing
  // zero, hence the 2 taken off.
  paths.emplace_back("/" + std::string(pathBudget % (maxInstancePathBytes + 1) - 2, 'b'));
  const auto atLimit = encodeInstanceMessage(openMessage(paths));
  ASSERT_TRUE(atLimit);
  EXPECT_EQ(atLimit->size(), maxInstanceMessageBytes);
  EXPECT_EQ(readFrame(*atLimit).messages, std::vector{openMessage(paths)});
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
  // Two full messages and five paths over, so three messages. The numbered names would show a path
  // that was lost or came out of order.
  for (std::size_t i = 0; i < 2 * pathsPerSentMessage + 5; ++i) many.emplace_back("/f/" + std::to_string(i) + ".dbf");
  // Long names fill a message's bytes long before its count.
  const std::size_t perMessage = (bytesPerSentMessage - 4 - 5) / (maxInstancePathBytes + 1);
  for (std::size_t i = 0; i < 2 * perMessage + 1; ++i) {
    std::string path = "/" + std::to_string(i) + "/";
    // Padded to the longest length allowed whatever the number's width, so each path costs the
    // same and one over two messages' worth needs a third.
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
    const auto launch = encodeInstanceLaunch(*messages);
    ASSERT_TRUE(launch) << c.name;
    InstanceSession session;
    session.receive(launch->frames + instanceCommit());
    // The count includes the greeting, so one more frame is acknowledged than there are messages.
    // The commit isn't acknowledged but ends the launch with a step of its own.
    for (std::size_t i = 0; i < launch->count; ++i) ASSERT_EQ(session.next(), Step::acknowledge) << c.name;
    ASSERT_EQ(session.next(), Step::committed) << c.name;
    std::vector<std::filesystem::path> joined;
    for (const auto& message : session.takeMessages()) {
      joined.insert(joined.end(), message.paths.begin(), message.paths.end());
    }
    EXPECT_EQ(joined, c.paths) << c.name;
  }
  EXPECT_FALSE(openMessages({}));
  // One bad path refuses the whole list; the good one beside it isn't sent on its own.
  EXPECT_FALSE(openMessages({"/a", "relative"}));
  EXPECT_FALSE(openMessages({"/" + std::string(maxInstancePathBytes, 'a')}));
}

// A launch's bytes as the running program reads them, whatever way they are split.
InstanceSession::Step readLaunch(std::string_view bytes, const std::vector<std::size_t>& cuts,
                                 std::vector<InstanceMessage>* committed = nullptr,
                                 std::size_t* acknowledged = nullptr) {
  // Feeds the bytes piece by piece into one session. After each piece every step it allows is
  // taken, as a piece may complete several frames or none. The first commit or invalid frame ends
  // the reading, and running out of bytes gives `more`.
  InstanceSession session;
  std::size_t from = 0;
  // One round more than there are cuts, since the last piece runs from the last cut to the end.
  // Without cuts everything arrives at once.
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : bytes.size();
    session.receive(bytes.substr(from, to - from));
    from = to;
    for (auto step = session.next(); step != InstanceSession::Step::more; step = session.next()) {
      if (step == InstanceSession::Step::acknowledge) {
        if (acknowledged) ++*acknowledged;
        continue;
      }
      // The messages are taken out at the commit and nowhere else, so for a launch that breaks off
      // the caller's list stays empty.
      if (step == InstanceSession::Step::committed && committed) *committed = session.takeMessages();
      return step;
    }
  }
  return InstanceSession::Step::more;
}

TEST(InstanceMessage, ALaunchIsTakenOnlyWhenItCommitsAndTheSameHoweverItArrives) {
  const auto frames = encodeInstanceLaunch({openMessage({"/a.dbf", "/b.dbf"}), openMessage({"/c.dbf"})});
  ASSERT_TRUE(frames);
  EXPECT_EQ(frames->count, 3u) << "the greeting and two messages";
  const std::string launch = frames->frames + instanceCommit();
  std::string body = openBody("/a.dbf", 1) + "/b.dbf"s + '\0';
  std::string shortPrefix = framed(body);
  // The body has 19 bytes and the prefix now says 12, so the first frame ends after "/a.dbf\0" and
  // is valid by itself. The "/b.d" that follows is then read as a length, far beyond what is
  // allowed.
  shortPrefix[3] = static_cast<char>(openBody("/a.dbf", 1).size());  // ends after the first path
  struct Case {
    const char* name;
    std::string bytes;
    Step step;
  };
  // In the case with the longer length, 32 is announced for 19 bytes; the commit is swallowed as
  // part of the body and the frame is still unfinished when the bytes end.
  const std::vector<Case> cases = {
      {"a whole launch", launch, Step::committed},
      {"bytes after the commit are never read", launch + "garbage", Step::committed},
      {"hung up before the commit", frames->frames, Step::more},
      {"a length shorter than the body", greeting() + shortPrefix + instanceCommit(), Step::invalid},
      {"a length longer than the body", greeting() + framed(body).replace(3, 1, 1, '\x20') + instanceCommit(),
       Step::more},
      {"an older launch: one message, no greeting", framed("open\0/a.dbf\0"sv), Step::invalid},
      {"an older launch: its own greeting", framed("launch\0"sv) + framed("open\0/a.dbf\0"sv) + instanceCommit(),
       Step::invalid},
      {"a commit before any message", greeting() + instanceCommit(), Step::invalid},
      {"a bad message among good ones", greeting() + framed("open\0relative\0"sv) + instanceCommit(), Step::invalid},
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
    // Cutting before each position makes the first piece empty and all the others one byte long,
    // so each length prefix arrives in four parts.
    std::vector<std::size_t> everyByte(c.bytes.size());
    for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = i;
    EXPECT_EQ(readLaunch(c.bytes, everyByte), c.step);
    if (c.step == Step::committed) {
      EXPECT_EQ(whole, (std::vector{openMessage({"/a.dbf", "/b.dbf"}), openMessage({"/c.dbf"})}));
    }
  }
}

TEST(InstanceMessage, NothingPastWhatALaunchSendsIsHeld) {
  // The largest launch a launch sends is taken whole; past it the launch refuses itself.
  const auto full = openMessage(std::vector<std::filesystem::path>(maxInstanceMessageBytes / (maxInstancePathBytes + 2),
                                                                   "/" + std::string(maxInstancePathBytes - 1, 'a')));
  const std::string fullFrame = *encodeInstanceMessage(full);
  // One frame fewer than would fit by size, so that the greeting has room as well.
  const std::size_t most = maxInstanceLaunchBytes / fullFrame.size() - 1;
  const auto largest = encodeInstanceLaunch(std::vector(most, full));
  ASSERT_TRUE(largest);
  // Two more than that is one frame past the byte limit even without the greeting. The next line
  // goes past the limit on the number of messages instead, with the smallest ones there are.
  EXPECT_FALSE(encodeInstanceLaunch(std::vector(most + 2, full)));
  EXPECT_FALSE(encodeInstanceLaunch(std::vector(maxInstanceLaunchMessages + 1, InstanceMessage{})));
  const std::string reopen = *encodeInstanceMessage(InstanceMessage{});
  // The greeting isn't counted among the messages, so the limit's full number follows it.
  std::string mostMessages = greeting();
  for (std::size_t i = 0; i < maxInstanceLaunchMessages; ++i) mostMessages += reopen;
  // Good frames past the bytes a launch sends with its commit: read up to there, no further.
  const std::size_t byteLimit = maxInstanceLaunchBytes + instanceCommit().size();
  std::string tooManyBytes = greeting();
  while (tooManyBytes.size() <= byteLimit) tooManyBytes += fullFrame;
  struct Case {
    const char* name;
    std::string bytes;
    Step step;
    // Counts the greeting too. For the launch with too many bytes it is 1 for the greeting and
    // then the frames that fit whole between it and the limit.
    std::size_t acknowledged;
  };
  const std::vector<Case> cases = {
      {"the largest launch", largest->frames + instanceCommit(), Step::committed, most + 1},
      {"the most messages", mostMessages + instanceCommit(), Step::committed, maxInstanceLaunchMessages + 1},
      {"a message more", mostMessages + reopen + instanceCommit(), Step::invalid, maxInstanceLaunchMessages + 1},
      {"more bytes", tooManyBytes, Step::invalid, 1 + (byteLimit - greeting().size()) / fullFrame.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the pieces the running program reads.
    std::vector<std::size_t> pieces;
    for (std::size_t at = 256 * 1024; at < c.bytes.size(); at += 256 * 1024) pieces.push_back(at);
    std::vector<InstanceMessage> taken;
    std::size_t acknowledged = 0;
    EXPECT_EQ(readLaunch(c.bytes, pieces, &taken, &acknowledged), c.step);
    EXPECT_EQ(acknowledged, c.acknowledged);
    // Without a commit nothing is handed out, however many frames were acknowledged before; with
    // one, it is all of them but the greeting.
    EXPECT_EQ(taken.size(), c.step == Step::committed ? c.acknowledged - 1 : 0);
  }
}

// Server and tests share this thread, so the server answers only while its event loop runs. A
// launch that blocks is therefore put on a thread or in a process of its own, and waits are made
// with `qWaitFor` or a spy, which keep the loop going.
class SingleInstance : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    // Each test has a folder and so a lock and a socket of its own; neither another test nor a
    // program already running for the user can interfere.
    address_ = InstanceAddress::inFolder(runtime_.path());
  }

  // Hands messages over as a launch does, from a thread of its own while this one serves.
  HandOver launch(const std::vector<InstanceMessage>& messages, std::chrono::milliseconds timeout = 30s) {
    // The flag is set after the result is written, and the result is read only after the join, so
    // it needs no protection of its own.
    std::atomic<bool> done = false;
    HandOver result{};
    std::thread sender([&] {
      result = handOver(address_, messages, timeout);
      done = true;
    });
    // Waiting with the event loop running is what lets the server answer. A plain join here would
    // keep it silent until the launch timed out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000)) << "a launch ends at its deadline";
    sender.join();
    return result;
  }

  // Writes raw bytes as a launch would, reads replies until `count` came or the server hung up,
  // then hangs up itself; what came back.
  std::string exchange(const std::string& bytes, std::size_t count = SIZE_MAX) {
    QLocalSocket socket;
    socket.connectToServer(address_.socket);
    // A word no server sends, so a failed connection can't pass for an empty reply.
    if (!socket.waitForConnected(5000)) return "unreachable";
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return replies(socket, count);
  }
  // What the server sends back, while it serves: until `count` bytes came or it hung up.
  static std::string replies(QLocalSocket& socket, std::size_t count) {
    std::string replies;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // Waits a millisecond at most, so that the events, and with them the server in this
          // thread, get their turn between two looks.
          socket.waitForReadyRead(1);
          replies += socket.readAll().toStdString();
          return replies.size() >= count || socket.state() != QLocalSocket::ConnectedState;
        },
        30000))
        << "the server lets every connection go in the end";
    // Bytes may have arrived between the last read and the hang-up, so what is left is read once
    // more.
    return replies + socket.readAll().toStdString();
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
    // The server keeps its connections as child objects, so none left means it has let go of each.
    // The loop runs meanwhile, which the server needs in order to do so.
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
  // A launch's exit status, or -1 when a signal ended it, while this program serves.
  static int exitServing(pid_t pid) {
    int status = 0;
    // Asks again and again without blocking, because the launch may be waiting for an answer from
    // the server in this very thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 120000));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // What a launch of the built program needs to find this one.
  std::map<std::string, std::string> launchEnvironment() const {
    // The runtime folder leads the launch to this test's address; the offscreen platform lets it
    // run without a display.
    return {{"XDG_RUNTIME_DIR", runtime_.path().toStdString()}, {"QT_QPA_PLATFORM", "offscreen"}};
  }

  QTemporaryDir runtime_;
  InstanceAddress address_;
  // The order matters at the end: the spy goes first, then the server, then the lock, and the
  // folder that holds their files last.
  std::unique_ptr<InstanceLock> lock_;
  std::unique_ptr<InstanceServer> server_;
  std::unique_ptr<QSignalSpy> received_;
};

TEST_F(SingleInstance, TheFirstLaunchHoldsTheLockAndLaterOnesHandOver) {
  InstanceLock first(address_);
  EXPECT_EQ(first.elect(), InstanceLock::Election::primary);
  // A second lock object counts as a later launch even within one process, which is what lets
  // these tests do without a second program.
  InstanceLock second(address_);
  EXPECT_EQ(second.elect(), InstanceLock::Election::secondary);
  // A folder that doesn't exist allows no lock at all. That is told apart from a lock held by
  // another, as there is nobody to hand the files to.
  InstanceLock nowhere(InstanceAddress::inFolder("/nonexistent/folder"));
  EXPECT_EQ(nowhere.elect(), InstanceLock::Election::unavailable);
}

TEST_F(SingleInstance, BadLaunchesAreDroppedAndTheNextGoodOneArrives) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  // Short, because the launches that break off or stall are let go when this time runs out, and
  // the exchange waits for that.
  server_->setReadTimeout(std::chrono::milliseconds(100));
  const auto good = encodeInstanceLaunch({openMessage({"/a.dbf"})});
  std::string oversized = "\0\x80\0\1"s;  // announces more than 8 MiB
  oversized.append(4096, 'a');
  EXPECT_EQ(exchange("garbage"), "");
  EXPECT_EQ(exchange(framed("open\0/a.dbf\0"sv)), "") << "an older launch is never told it was heard";
  EXPECT_EQ(exchange(framed("launch\0"sv) + framed("open\0/a.dbf\0"sv)), "") << "nor one that greets as it did";
  // The single 6 answers the greeting. The message after it is refused, and the connection ends
  // without a word about it.
  EXPECT_EQ(exchange(greeting() + framed("open\0relative.dbf\0"sv)), "\x06");
  EXPECT_EQ(exchange(greeting() + oversized), "\x06");
  EXPECT_EQ(exchange(good->frames.substr(0, good->frames.size() - 2)), "\x06") << "too slow: never finished";
  server_->setReadTimeout(30s);  // the launches from here on take however long the machine needs
  // Both frames are acknowledged, 6 and 6, but the exchange leaves as soon as it has read two
  // bytes, before any commit was sent.
  EXPECT_EQ(exchange(good->frames, good->count), "\x06\x06") << "hung up before its commit";
  EXPECT_EQ(exchange(good->frames + instanceCommit().substr(0, 5), good->count), "\x06\x06") << "half a commit";
  // The 4 is the confirmation, sent once the commit has been read. It is what tells a launch that
  // its files were taken and not merely understood.
  EXPECT_EQ(exchange(good->frames + instanceCommit()), "\x06\x06\x04") << "confirmed";
  EXPECT_EQ(launch({openMessage({"/b.dbf"})}), HandOver::delivered);
  ASSERT_TRUE(holdsNoConnection());
  // Of all the launches above just the two that committed in full are heard, in the order they
  // came.
  EXPECT_EQ(heard(), (std::vector{openMessage({"/a.dbf"}), openMessage({"/b.dbf"})}));
}

TEST_F(SingleInstance, AConnectionLetGoToMakeRoomIsNeverConfirmed) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  // With room for one, the second connection forces the first out. A launch must then either be
  // confirmed and heard, or know that it wasn't.
  server_->setMaxConnections(1);
  const std::string hello = greeting(), message = *encodeInstanceMessage(openMessage({"/a.dbf"}));
  // When the second connection comes: before the first is read, between its frames, or once it
  // awaits its commit.
  enum class Second { atOnce, afterTheGreeting, onceAcknowledged };
  // Each of the three moments is tried three times, since which connection the server gets to
  // first isn't fixed.
  for (int run = 0; run < 9; ++run) {
    const auto when = static_cast<Second>(run % 3);
    SCOPED_TRACE(run);
    received_->clear();
    QLocalSocket first, second;
    first.connectToServer(address_.socket);
    ASSERT_TRUE(first.waitForConnected(5000));
    std::string got;
    first.write(hello.data(), static_cast<qint64>(hello.size()));
    if (when == Second::afterTheGreeting) got += replies(first, 1);
    first.write(message.data(), static_cast<qint64>(message.size()));
    first.flush();
    if (when == Second::onceAcknowledged) got += replies(first, 2 - got.size());
    second.connectToServer(address_.socket);
    ASSERT_TRUE(second.waitForConnected(5000));
    // Reads up to the second acknowledgement, unless the server hangs up before it; how many bytes
    // came decides what is right below.
    if (got.size() < 2) got += replies(first, 2 - got.size());
    // The commit is sent only after both frames were acknowledged, as a launch does.
    if (got == "\x06\x06") {
      first.write(instanceCommit().data(), static_cast<qint64>(instanceCommit().size()));
      got += replies(first, 1);
    }
    // Both are dropped and seen to be gone, so the next run starts with a server that holds
    // nothing.
    second.abort();
    first.abort();
    ASSERT_TRUE(holdsNoConnection());
    // Two outcomes are allowed: confirmed and heard once, or let go before the second
    // acknowledgement and not heard. Two acknowledgements without the confirmation would leave the
    // launch unsure what became of its files.
    if (got == "\x06\x06\x04") {
      EXPECT_EQ(heard(), std::vector{openMessage({"/a.dbf"})});
    } else {
      EXPECT_LT(got.size(), 2u) << "acknowledged in full, then let go";
      EXPECT_TRUE(heard().empty());
    }
  }
}

// A stand-in for the running program that acknowledges every frame and hangs up at the commit.
class HangsUpAtTheCommit : public QObject {
 public:
  explicit HangsUpAtTheCommit(const InstanceAddress& address) {
    // A socket file left at the address would make the listening fail.
    QLocalServer::removeServer(address.socket);
    listening = server_.listen(address.socket);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
  }
  bool listening = false;
  int commits = 0;

 private:
  void serve(QLocalSocket* socket) {
    // Each connection has a session of its own, shared with the handler below and gone with the
    // socket that owns the handler.
    auto session = std::make_shared<InstanceSession>();
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, session] {
      const QByteArray bytes = socket->readAll();
      session->receive({bytes.constData(), static_cast<std::size_t>(bytes.size())});
      for (auto step = session->next(); step != Step::more; step = session->next()) {
        // Anything but an acknowledgement ends the connection, but just a real commit is counted,
        // so the test can tell that the launch got that far.
        if (step != Step::acknowledge) {
          commits += step == Step::committed;
          socket->abort();
          return;
        }
        socket->write(&instanceAcknowledgement, 1);
      }
    });
  }
  QLocalServer server_;
};

TEST_F(SingleInstance, ALaunchNeverConfirmedIsNotHandedOver) {
  HangsUpAtTheCommit standIn(address_);
  ASSERT_TRUE(standIn.listening);
  // All frames were acknowledged, yet the missing confirmation makes it no answer. Taking it as
  // delivered would lose the files.
  EXPECT_EQ(launch({openMessage({"/a.dbf"}), InstanceMessage{}}, 2s), HandOver::noAnswer);
  // At least one, not exactly one: until its deadline the launch may connect and commit again.
  EXPECT_GE(standIn.commits, 1);
}

TEST_F(SingleInstance, ALaunchTakenAsTheProgramQuitsRunsAVellumrixOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  // It quits as the launch's first message arrives.
  QObject::connect(server_.get(), &InstanceServer::messageReceived, [this] {
    server_->close();
    lock_->release();
  });
  InstanceLock later(address_);
  std::atomic<bool> done = false;
  HandOver result{};
  std::thread sender([&] {
    // The function given last is the launch's own attempt at the lock; when it returns true, the
    // hand-over ends as `vacated`. It runs on this thread's behalf in the sender, since the server
    // needs the test's event loop.
    result = handOver(address_, {openMessage({"/a.dbf"}), openMessage({"/b.dbf"})}, 60s,
                      [&] { return later.elect() == InstanceLock::Election::primary; });
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 120000));
  sender.join();
  EXPECT_EQ(result, HandOver::vacated) << "not confirmed: it runs its own";
  // The first message had been heard when the program quit and the second never is. The launch
  // opens both files itself, as it can't tell how far the other got.
  EXPECT_EQ(heard(), std::vector{openMessage({"/a.dbf"})});
}

// Sends reopen frames after a greeting from a thread: `bytes` of them, then hangs up; with none,
// without end, connecting again whenever it is dropped, until it is stopped.
class Flood {
 public:
  // The frames are built once and sent from a thread, which holds its own copies and reaches the
  // object for the counters and the stop flag. The destructor joins it, so it never outlives them.
  Flood(const InstanceAddress& address, std::size_t bytes) {
    const QByteArray path = QFile::encodeName(address.socket);
    std::string frames = greeting();
    const std::string reopen = *encodeInstanceMessage(InstanceMessage{});
    while (frames.size() < (bytes != 0 ? bytes : 1024 * 1024)) frames += reopen;
    thread_ = std::thread([this, path, frames, bytes] {
      do {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        // A send that waits wakes up now and then to see whether it should stop.
        const timeval wake{0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wake, sizeof wake);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
          ++connections;
          // Goes on from where the last send stopped, since the socket may take just a part of the
          // block at a time.
          for (std::size_t sent = 0; !stop_;) {
            // Without MSG_NOSIGNAL, writing to a connection the server has dropped would raise
            // SIGPIPE and end the test program.
            const ssize_t n = ::send(fd, frames.data() + sent, frames.size() - sent, MSG_NOSIGNAL);
            // The send timed out with nothing written. That is no failure: the loop looks at the
            // stop flag and tries the same bytes again.
            if (n < 0 && errno == EAGAIN) continue;
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
            if (sent < frames.size()) continue;
            // A flood of a given size ends after one pass, and the outer loop doesn't connect
            // again.
            if (bytes != 0) break;
            sent = greeting().size();  // the frames again, without the greeting
          }
        }
        ::close(fd);
      } while (bytes == 0 && !stop_);
      finished = true;
    });
  }
  ~Flood() {
    // Set before the join, as an endless flood leaves its loops for nothing else.
    stop_ = true;
    thread_.join();
  }
  std::atomic<int> connections = 0;
  std::atomic<bool> finished = false;

 private:
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

TEST_F(SingleInstance, ALaunchArrivesAfterAndDuringAFlood) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  {
    Flood eightMiB(address_, 8 * 1024 * 1024);
    EXPECT_TRUE(QTest::qWaitFor([&] { return eightMiB.finished.load(); }, 60000));
    // A single connection carried it all. The frames were valid, but no commit followed, so none
    // of them is heard.
    EXPECT_EQ(eightMiB.connections, 1);
  }
  EXPECT_EQ(launch({openMessage({"/after.dbf"})}), HandOver::delivered);
  {
    Flood endless(address_, 0);
    // Each new connection means the one before was dropped. Three of them show that the flood is
    // kept in check before the launch has to get through beside it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return endless.connections >= 3; }, 30000)) << "dropped, again and again";
    EXPECT_EQ(launch({openMessage({"/during.dbf"})}), HandOver::delivered);
  }
  ASSERT_TRUE(holdsNoConnection());
  // None of the flood's reopen messages is here, since no flood commits.
  EXPECT_EQ(heard(), (std::vector{openMessage({"/after.dbf"}), openMessage({"/during.dbf"})}));
}

TEST_F(SingleInstance, ALaunchOfSeveralMessagesArrivesWholeAndInOrder) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  const std::vector messages{openMessage({"/a.dbf", "/b.dbf"}), openMessage({"/c.dbf"}), InstanceMessage{}};
  EXPECT_EQ(launch(messages), HandOver::delivered);
  // The confirmation can reach the launch before the messages are heard here, so the signals are
  // waited for separately.
  EXPECT_TRUE(QTest::qWaitFor([&] { return received_->size() == 3; }, 30000));
  EXPECT_EQ(heard(), messages);
}

// A process of the user's that holds connections open, in a child so that they take none of this
// process's descriptors.
class Hoarder {
 public:
  // The child connects, writes one byte into the pipe and then sleeps with its connections open
  // until it is killed. It never returns from here, so the fixture's destructors don't run a
  // second time in it.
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
      // A failed attempt is passed over, so the number held can be smaller than the number asked
      // for. With 0 connections the byte is written at once.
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
    // A blocking read of the pipe would stop the server in this thread, and with it the
    // connections the child is waiting for. The loop ends with 1 when the byte can be read, or
    // with 0 after a minute.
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
  // Links to sockets and pipes lead to no file on disk, so they are listed only with the System
  // filter. The result serves as a base to count up from.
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
        // Leaves about 24 descriptors to spare while 64 connections are allowed, so they run out
        // before the cap is reached. The hoarder was forked before this and keeps the old limit.
        few.rlim_cur = static_cast<rlim_t>(openDescriptors() + 24);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
      }
      if (c.socketFileDeleted) {
        // The server still listens, but a launch finds it by its path. The hand-over below
        // succeeds only if the server puts itself back at the address.
        ASSERT_TRUE(QFile::remove(address_.socket));
      }
      EXPECT_TRUE(hoarder.waitUntilHeld());
      // Still held: the launch comes after the burst, not after its end.
      EXPECT_EQ(launch({openMessage({"/after.dbf"})}), HandOver::delivered);
      EXPECT_TRUE(QTest::qWaitFor([&] { return received_->size() == 1; }, 30000));
      EXPECT_EQ(heard(), std::vector{openMessage({"/after.dbf"})});
      if (c.fewDescriptors) {
        // Having run out of descriptors, the server lowers its own cap, so that it keeps some for
        // the launches to come.
        EXPECT_LT(server_->maxConnections(), c.held) << "it holds fewer";
      }
      // For the caps here, 16 and 64, the least allowed is 8.
      EXPECT_GE(server_->maxConnections(), std::min<std::size_t>(c.held, 8)) << "launches still pass side by side";
      ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
    }
    // Descriptors to spare again: the cap grows back as connections are accepted.
    Hoarder later(address_, static_cast<int>(2 * c.held));
    EXPECT_TRUE(later.waitUntilHeld());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_->maxConnections() == c.held; }, 30000));
    // Server before lock, so that nobody can win the election while the old server listens. Both
    // go before the next case takes the same address.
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
  // Bound but never listened on. Closing the descriptor doesn't remove the file, just as when a
  // program dies.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);  // the file stays, nobody listens
  EXPECT_EQ(handOver(address_, {InstanceMessage{}}, std::chrono::milliseconds(200)), HandOver::noAnswer);
  InstanceServer server;
  // Listening has to clear the old file away, as an address already present can't be bound again.
  ASSERT_TRUE(server.listen(address_));
  EXPECT_EQ(launch({InstanceMessage{}}), HandOver::delivered);
}

TEST_F(SingleInstance, AClosedServerDropsWhatItHasNotAcknowledged) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  const auto frames = encodeInstanceLaunch({openMessage({"/a.dbf"})});
  QLocalSocket socket;
  socket.connectToServer(address_.socket);
  ASSERT_TRUE(socket.waitForConnected(5000));
  // Six bytes are the four of the length and two of the greeting's body, so the server holds a
  // frame it can't acknowledge yet.
  socket.write(frames->frames.data(), 6);  // part of it
  socket.flush();
  // Gives the server time to accept the connection and read the part before it closes.
  QTest::qWait(50);
  server_->close();
  socket.write(frames->frames.data() + 6, static_cast<qint64>(frames->frames.size() - 6));
  socket.flush();
  EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 60000));
  // No acknowledgement was left behind, so the launch knows it wasn't heard, although the rest of
  // its bytes was written.
  EXPECT_EQ(socket.read(1), "");
  EXPECT_EQ(received_->count(), 0);
  EXPECT_EQ(handOver(address_, {InstanceMessage{}}, 200ms), HandOver::noAnswer) << "nobody listens";
}

TEST_F(SingleInstance, ALaunchWhileTheHolderQuitsTakesTheLockOnceItIsFree) {
  auto holder = std::make_unique<InstanceLock>(address_);
  ASSERT_EQ(holder->elect(), InstanceLock::Election::primary);
  InstanceLock later(address_);
  std::atomic<int> asked = 0;
  // Waits for the first attempt at the lock and then holds on for 300 ms more. That attempt is
  // bound to fail, so success can only come from trying again.
  std::thread quitting([&] {
    while (asked == 0) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);
    holder->release();
  });
  // No server listens at all here; with nobody to answer, the hand-over turns to the lock again
  // and again until the attempt succeeds or the time is up.
  const auto result = handOver(address_, {openMessage({"/a.dbf"})}, 60s, [&] {
    ++asked;
    return later.elect() == InstanceLock::Election::primary;
  });
  quitting.join();
  EXPECT_EQ(result, HandOver::vacated);
  EXPECT_GT(asked, 1) << "it waited for the lock";
  // The lock won inside the hand-over stays with `later`, so another launch comes second.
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
  // Both ends of the pair belong to this process, and so to this user.
  EXPECT_TRUE(peerIsThisUser(pair[0]));
  ::close(pair[0]);
  ::close(pair[1]);
  // When the peer can't be determined it counts as someone else, so a failure shuts out instead of
  // letting in.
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
  // A single name of 5004 bytes, beyond what file systems take. It still travels, since the
  // message limits the length of the path and not whether it could exist.
  const std::string tooLong = "/" + std::string(3, 'd') + "/" + std::string(5000, 'n') + ".dbf";
  const std::string here = std::filesystem::current_path().native();
  const pid_t opener = vx::testing::spawnProgram(VX_PROGRAM, {latin1, "/abs/plan.xml", "-style", tooLong}, env);
  // The wait runs the event loop and so the server; the launch exits only after its confirmation,
  // hence this order.
  ASSERT_TRUE(received.wait(60000));
  EXPECT_EQ(exitServing(opener), 0);
  EXPECT_EQ(received[0][0].value<InstanceMessage>(), openMessage({std::filesystem::path(here) / latin1, "/abs/plan.xml",
                                                                  std::filesystem::path(here) / "-style", tooLong}));

  // Without arguments the launch sends a reopen, and it comes second in the spy, after the message
  // with the files.
  const pid_t reopener = vx::testing::spawnProgram(VX_PROGRAM, {}, env);
  ASSERT_TRUE(received.wait(60000));
  EXPECT_EQ(exitServing(reopener), 0);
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
  // Rounded up: the last message may be partly filled, so the divisor less one is added before
  // dividing.
  const auto messages = static_cast<qsizetype>((paths.size() + pathsPerSentMessage - 1) / pathsPerSentMessage);
  EXPECT_EQ(exitServing(opener), 0);
  ASSERT_EQ(received.size(), messages);
  std::vector<std::filesystem::path> joined;
  for (const auto& signal : received) {
    const auto message = signal[0].value<InstanceMessage>();
    EXPECT_EQ(message.kind, InstanceMessage::Kind::open);
    joined.insert(joined.end(), message.paths.begin(), message.paths.end());
  }
  // The messages are joined in the order heard and must give the arguments as they were, with none
  // missing, doubled or moved.
  EXPECT_EQ(joined, paths);
}

TEST_F(SingleInstance, ALaunchTheStoppedProgramDidNotAnswerOpensNothing) {
  ASSERT_NO_FATAL_FAILURE(becomeTheRunningProgram());
  std::vector<std::string> arguments;
  for (std::size_t i = 0; i < maxInstancePaths; ++i) arguments.push_back("/files/" + std::to_string(i) + ".dbf");
  // This process serves nothing while it waits, as if stopped: the launch gives up and says so.
  const pid_t opener = vx::testing::spawnProgram(VX_PROGRAM, arguments, launchEnvironment());
  // This wait doesn't run the event loop, so the server neither accepts nor reads, although the
  // system still takes the connection for it. The launch ends with status 1 because no
  // confirmation came.
  EXPECT_EQ(vx::testing::waitForExit(opener), 1);
  // Resumed, it reads what the launch left and opens none of it; the next launch opens.
  EXPECT_EQ(launch({openMessage({"/after.dbf"})}), HandOver::delivered);
  ASSERT_TRUE(holdsNoConnection());
  // The stalled launch had given up without a confirmation, so nothing of it may open afterwards:
  // the user was already told that it failed.
  EXPECT_EQ(heard(), std::vector{openMessage({"/after.dbf"})});
}
