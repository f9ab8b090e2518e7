#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "VellumrixKit/DBF/FileBytes.h"

namespace vx::FileReading {

// The whole file, mapped when canMap allows it, else read into memory. Regular files only (a
// folder, FIFO or device is a failed read); opened read-only and never changed. Throws
// FileReadError.
FileBytes read(const std::filesystem::path& path);
// At most limit bytes from the start of a regular file, never mapped. Throws FileReadError.
std::string readPrefix(const std::filesystem::path& path, std::size_t limit);
// Whether the file lies on an internal, local, fixed volume, so that mapping it is safe.
bool canMap(const std::filesystem::path& path);
// Names to try for a companion file: the base as given, upper and lower case, each with the
// extension as given, upper case and capitalised, without repeats.
std::vector<std::string> companionNames(std::string_view base, std::string_view extension);
// Upper case by the root locale, as companion names use it.
std::string upperCased(std::string_view text);

}  // namespace vx::FileReading
