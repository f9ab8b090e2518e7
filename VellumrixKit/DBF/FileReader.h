#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "VellumrixKit/DBF/FileBytes.h"

namespace vx {

// The two reads a loader makes of the user's files, and the question whether a path the user
// gave is a folder. The program uses system(); tests hand in their own to reach failures that
// cannot be staged on disk (a refusal, when running as root) and to see where a question is
// asked. The reads throw FileReadError.
struct FileReader {
  std::function<FileBytes(const std::filesystem::path&)> read;
  std::function<std::string(const std::filesystem::path&, std::size_t limit)> readPrefix;
  // Following links; false when it cannot be told. On a mount that stops answering it waits
  // as long as the mount does, so never on the window thread.
  std::function<bool(const std::filesystem::path&)> isFolder;

  // FileReading::read, FileReading::readPrefix and std::filesystem::is_directory.
  static const FileReader& system();
};

}  // namespace vx
