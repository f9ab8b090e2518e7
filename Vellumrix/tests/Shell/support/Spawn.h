#pragma once
// Starts the built program with arguments as raw bytes (an old 8-bit file name cannot pass
// through QProcess's texts) and an environment changed by a few variables.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace vx::testing {

pid_t spawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment);
// Waits for the process to end; its exit status, or -1 when a signal ended it.
int waitForExit(pid_t pid);

}  // namespace vx::testing
