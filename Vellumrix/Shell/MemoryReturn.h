#pragma once
// The memory of closed files goes back to the system. The allocator keeps what a file's reading
// and showing freed, mostly in the worker threads' arenas, for its own later use: after a
// folder's hundreds of tables were shown and closed, the program stayed tens of megabytes
// larger. A while after the last of a run of closes (the delay lets their background work end
// and a row of closes count once), every arena's free pages are handed back.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/Observation.h"

namespace vx::shell {

class MemoryReturn {
 public:
  using Trim = std::function<void()>;
  static constexpr std::chrono::milliseconds delay{2000};

  // `trim` gives the free memory back; by default the C library's malloc_trim, in the background.
  explicit MemoryReturn(AppModel& model, Trim trim = {});

 private:
  void filesChanged();

  struct Pending {
    std::uint64_t closes = 0;
    Trim trim;
  };
  AppModel& model_;
  std::size_t files_;
  std::shared_ptr<Pending> pending_;
  Subscription watch_;
};

}  // namespace vx::shell
