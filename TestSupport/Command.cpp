/*
 * Runs shell commands through popen and quotes paths for them.
 */
#include "TestSupport/Command.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace vx::testing {

CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = pclose(pipe);
  // A shell ended by a signal has no exit status, so it gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string shellQuoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (char ch : path.string()) {
    if (ch == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: a'b becomes 'a'\''b'.
      quoted += "'\\''";
    } else {
      quoted.push_back(ch);
    }
  }
  return quoted + "'";
}

}  // namespace vx::testing
