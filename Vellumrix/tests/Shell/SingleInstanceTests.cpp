// One running program per user: the message a later launch sends, the election, the server and
// the built program handing its files over.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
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
      {"\0\x80\0\0open\0"s, Status::invalid, std::nullopt},  // announces more than 8 MiB
      {framed("reopen\0"sv) + "x", Status::invalid, std::nullopt},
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

class SingleInstance : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    address_ = InstanceAddress::inFolder(runtime_.path());
  }

  // Sends raw bytes as a later launch would, and says whether an acknowledgement came back.
  bool send(const std::string& bytes) {
    QLocalSocket socket;
    socket.connectToServer(address_.socket);
    if (!socket.waitForConnected(5000)) return false;
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    while (socket.state() == QLocalSocket::ConnectedState && socket.bytesAvailable() == 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      socket.waitForReadyRead(10);
    }
    return socket.read(1) == "\x06";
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

TEST_F(SingleInstance, BadMessagesAreDroppedAndTheNextGoodOneArrives) {
  InstanceServer server;
  server.setReadTimeout(std::chrono::milliseconds(100));
  ASSERT_TRUE(server.listen(address_));
  QSignalSpy received(&server, &InstanceServer::messageReceived);
  EXPECT_FALSE(send("garbage"));
  EXPECT_FALSE(send(framed("open\0relative.dbf\0"sv)));
  std::string oversized = "\0\x80\0\1"s;  // announces more than 8 MiB
  oversized.append(4096, 'a');
  EXPECT_FALSE(send(oversized));
  EXPECT_FALSE(send(framed("open\0/a.dbf\0"sv).substr(0, 8)));  // too slow: never finished
  EXPECT_EQ(received.count(), 0);
  EXPECT_TRUE(send(framed("open\0/a.dbf\0"sv)));
  ASSERT_EQ(received.count(), 1);
  EXPECT_EQ(received[0][0].value<InstanceMessage>(), openMessage({"/a.dbf"}));
}

TEST_F(SingleInstance, ASocketLeftByADeadProgramIsTakenOver) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray path = address_.socket.toLocal8Bit();
  std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);  // the file stays, nobody listens
  EXPECT_EQ(handOver(address_, InstanceMessage{}, std::chrono::milliseconds(200)), HandOver::noAnswer);
  InstanceServer server;
  ASSERT_TRUE(server.listen(address_));
  EXPECT_TRUE(send(framed("reopen\0"sv)));
}

TEST_F(SingleInstance, AClosedServerDropsWhatItHasNotAcknowledged) {
  InstanceServer server;
  ASSERT_TRUE(server.listen(address_));
  QSignalSpy received(&server, &InstanceServer::messageReceived);
  const std::string message = framed("open\0/a.dbf\0"sv);
  QLocalSocket socket;
  socket.connectToServer(address_.socket);
  ASSERT_TRUE(socket.waitForConnected(5000));
  socket.write(message.data(), 6);  // half of it
  socket.flush();
  QTest::qWait(50);
  server.close();
  socket.write(message.data() + 6, static_cast<qint64>(message.size() - 6));
  socket.flush();
  EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 60000));
  EXPECT_EQ(socket.read(1), "");
  EXPECT_EQ(received.count(), 0);
  EXPECT_FALSE(send(framed("reopen\0"sv))) << "nobody listens";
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
  const auto result = handOver(address_, openMessage({"/a.dbf"}), 60s, [&] {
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
  EXPECT_EQ(handOver(address_, InstanceMessage{}, 200ms, [] { return false; }), HandOver::noAnswer);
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
  const std::string latin1 = "M\xFCller.dbf";
  const std::string here = std::filesystem::current_path().native();
  const pid_t opener = vx::testing::spawnProgram(VX_PROGRAM, {latin1, "/abs/plan.xml", "-style"}, env);
  ASSERT_TRUE(received.wait(60000));
  EXPECT_EQ(vx::testing::waitForExit(opener), 0);
  EXPECT_EQ(received[0][0].value<InstanceMessage>(), openMessage({std::filesystem::path(here) / latin1, "/abs/plan.xml",
                                                                  std::filesystem::path(here) / "-style"}));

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
