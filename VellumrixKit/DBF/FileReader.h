#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "VellumrixKit/DBF/FileBytes.h"

namespace vx {

// The two reads a loader makes of the user's files. The program uses system(); tests hand in
// their own to reach failures that cannot be staged on disk (a refusal, when running as root).
// Both throw FileReadError.
struct FileReader {
  std::function<FileBytes(const std::filesystem::path&)> read;
  std::function<std::string(const std::filesystem::path&, std::size_t limit)> readPrefix;

  // FileReading::read and FileReading::readPrefix.
  static const FileReader& system();
};

}  // namespace vx
