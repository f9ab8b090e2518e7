#pragma once
// Where a file panel starts. The dialog asks about its folder on the window thread, so a folder
// on a mount that stops answering would hold the window for as long as the mount does: the
// folders are asked on a thread of their own, for a short while at most.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vx::platform {

using FolderQuestion = std::function<bool(const std::filesystem::path&)>;

// The first of `candidates` (empty ones skipped) that `isFolder` tells is a folder within
// `limit`; none when none is, or the limit passes first. A question still waiting then goes on
// alone and is forgotten.
std::optional<std::filesystem::path> startFolder(std::vector<std::filesystem::path> candidates, FolderQuestion isFolder,
                                                 std::chrono::milliseconds limit);

}  // namespace vx::platform
