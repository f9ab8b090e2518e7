// `start-rows`: the program started on the table until its first rows are painted, the median
// of three starts. A copy of the program with a watch linked in (bench/StartRows) runs as a
// child process on the offscreen platform (unless QT_QPA_PLATFORM says otherwise), with its own
// runtime folder, so that a Vellumrix already running for the user doesn't take the files, and
// its own settings, those of a user past the welcome sheet.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bench.h"
#include "Vellumrix/Model/TemporaryFolder.h"

extern char** environ;

namespace vx::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The bench's environment with `changes` ("NAME=value") in place of their names.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> variables = changes;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (std::none_of(changes.begin(), changes.end(),
                     [&](const std::string& change) { return change.substr(0, change.find('=')) == name; })) {
      variables.emplace_back(entry);
    }
  }
  return variables;
}

// Starts the program on `table` and waits for its line; the seconds from the start to the line.
double startUntilRows(const std::filesystem::path& table, const std::vector<std::string>& environment) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("start-rows: no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::string program = VX_START_ROWS_PROGRAM;
  std::string argument = table.string();
  char* argv[] = {program.data(), argument.data(), nullptr};
  std::vector<char*> envp;
  for (const auto& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);

  const auto start = Clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    throw std::runtime_error("start-rows: cannot start " + program + ": " + std::strerror(spawned));
  }
  std::string said;
  pollfd wait{pipeEnds[0], POLLIN, 0};
  char buffer[64];
  while (said.find('\n') == std::string::npos && poll(&wait, 1, 300'000) == 1) {
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(pipeEnds[0]);
  if (said != "rows\n") kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (said != "rows\n") throw std::runtime_error("start-rows: the program painted no rows");
  return seconds;
}

void benchStartRows(const std::filesystem::path& table) {
  TemporaryFolder folder;
  const std::filesystem::path runtime = folder.path() / "runtime";
  const std::filesystem::path config = folder.path() / "config";
  std::filesystem::create_directories(config / "Vellumrix");
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  std::ofstream(config / "Vellumrix" / "settings.json") << R"({"settings": {"onboardingDone": true}})";
  std::vector<std::string> changes = {"XDG_RUNTIME_DIR=" + runtime.string(), "XDG_CONFIG_HOME=" + config.string()};
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform == nullptr || *platform == '\0') {
    changes.emplace_back("QT_QPA_PLATFORM=offscreen");
  }
  const std::vector<std::string> environment = childEnvironment(changes);
  std::vector<double> starts;
  for (int run = 0; run < 3; ++run) starts.push_back(startUntilRows(table, environment));
  std::sort(starts.begin(), starts.end());
  printResult("start-rows", starts[1]);
}

const Registration registration([] { registerTableFileOperation(70, benchStartRows, {"start-rows"}); });

}  // namespace
}  // namespace vx::bench
