/*
 * Runs the folder checks on a detached thread and hands the first hit back through a future, which
 * the caller waits on no longer than the limit.
 */
#include "Vellumrix/Platform/StartFolder.h"

#include <future>
#include <thread>

namespace vx::platform {

std::optional<std::filesystem::path> startFolder(std::vector<std::filesystem::path> candidates, FolderQuestion isFolder,
                                                 std::chrono::milliseconds limit) {
  using Found = std::optional<std::filesystem::path>;
  // Shared with the thread: the caller may return at the limit, and the promise must still exist
  // when the late answer is set.
  auto answer = std::make_shared<std::promise<Found>>();
  std::future<Found> found = answer->get_future();
  // Detached: a stalled mount may hold it long after the panel has gone.
  std::thread([answer, candidates = std::move(candidates), isFolder = std::move(isFolder)] {
    Found folder;
    for (const auto& candidate : candidates) {
      if (!candidate.empty() && isFolder(candidate)) {
        folder = candidate;
        break;
      }
    }
    answer->set_value(std::move(folder));
  }).detach();
  if (found.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return found.get();
}

}  // namespace vx::platform
