// Where a file panel starts: the folders are asked on a thread of their own, and a mount that
// keeps silent costs the window a short wait, not the mount's.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Vellumrix/Platform/StartFolder.h"

namespace vx::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A mount with a set of folders, which answers when told to. Shared with the question, which
// may outlive the call that asked it.
struct Mount {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<fs::path> folders;
  bool answering = true;
  std::vector<std::thread::id> askedOn;
  int done = 0;

  static FolderQuestion question(const std::shared_ptr<Mount>& mount) {
    return [mount](const fs::path& path) {
      std::unique_lock guard(mount->lock);
      mount->askedOn.push_back(std::this_thread::get_id());
      mount->changed.wait(guard, [&] { return mount->answering; });
      ++mount->done;
      mount->changed.notify_all();
      return std::find(mount->folders.begin(), mount->folders.end(), path) != mount->folders.end();
    };
  }
};

TEST(StartFolderTests, TheFirstCandidateThatIsAFolderAskedOffTheCallersThread) {
  struct Case {
    std::vector<fs::path> candidates;
    std::optional<fs::path> start;
  } cases[] = {
      {{"/data/tables", "/home/last"}, "/data/tables"},
      {{"/data/gone", "/home/last"}, "/home/last"},
      {{"", "/home/last"}, "/home/last"},  // no folder given
      {{"/data/gone", "/data/gone too"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto mount = std::make_shared<Mount>();
    mount->folders = {"/data/tables", "/home/last"};
    EXPECT_EQ(startFolder(c.candidates, Mount::question(mount), 60s), c.start);
    std::lock_guard guard(mount->lock);
    for (auto id : mount->askedOn) EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(StartFolderTests, AMountThatKeepsSilentGivesNoneOnceTheLimitHasPassed) {
  auto mount = std::make_shared<Mount>();
  mount->folders = {"/stalled/share"};
  mount->answering = false;
  EXPECT_EQ(startFolder({"/stalled/share"}, Mount::question(mount), 50ms), std::nullopt);
  std::unique_lock guard(mount->lock);
  ASSERT_EQ(mount->askedOn.size(), 1u);
  EXPECT_NE(mount->askedOn[0], std::this_thread::get_id());
  // The mount answers at last: the forgotten question ends on its own.
  mount->answering = true;
  mount->changed.notify_all();
  EXPECT_TRUE(mount->changed.wait_for(guard, 60s, [&] { return mount->done == 1; }));
}

}  // namespace
}  // namespace vx::platform
