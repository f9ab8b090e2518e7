#pragma once
// Running the outside tools that check what the program writes (sqlite3, python3, unzip).

#include <filesystem>
#include <string>

namespace vx::testing {

struct CommandResult {
  int status = -1;     // the exit status, or -1 when the command did not end normally
  std::string output;  // standard output and standard error together
};

// Runs a shell command and captures what it prints.
CommandResult runCommand(const std::string& command);
// A path as one single-quoted shell word.
std::string shellQuoted(const std::filesystem::path& path);

}  // namespace vx::testing
