/*
 * Turns the command line into calls on benchmarks held in one shared registry, and gives them
 * timing, memory and printing helpers. Registration has to come before main looks anything up.
 * From there a command runs directly, a generator writes to a path, or a runner that accepts the
 * path is started; the run functions for tables, table files and folders then go through the
 * registered operations in order. The requested line names, also in the registry, decide which
 * operations run and which results are printed.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

#include "Bench.h"

namespace vx::bench {
namespace {

template <typename Argument>
struct Operation {
  // Names of the results this operation can print; when empty, it runs whatever lines were asked
  // for.
  Lines lines;
  std::function<void(Argument)> run;
};

// Keyed by order number, lowest first; operations with equal numbers keep their registration
// order.
template <typename Argument>
using Operations = std::multimap<int, Operation<Argument>>;

struct Registry {
  std::map<std::string, std::function<void(const std::filesystem::path&)>> generators;
  // Pairs of a test and an action, tried in registration order.
  std::vector<
      std::pair<std::function<bool(const std::filesystem::path&)>, std::function<void(const std::filesystem::path&)>>>
      runners;
  Operations<const RecordTable&> tableOperations;
  Operations<const std::filesystem::path&> tableFileOperations;
  Operations<const std::filesystem::path&> folderOperations;
  std::multimap<std::string, std::function<void()>> commands;
  // The lines `run PATH NAME…` asked for; empty for every line.
  std::set<std::string, std::less<>> wantedLines;
};

// Built on first use, so static initialisers in other source files can register before main, in
// whatever order they run.
Registry& registry() {
  static Registry r;
  return r;
}

// The type_identity_t keeps the argument out of template deduction. Argument then comes from the
// map alone and stays a const reference, so a table is not copied.
template <typename Argument>
void runOperations(const Operations<Argument>& operations, std::type_identity_t<Argument> argument) {
  for (const auto& [order, operation] : operations) {
    // One wanted line is enough to run the whole operation; printResult drops its other lines.
    if (operation.lines.empty() || anyWanted(operation.lines)) operation.run(argument);
  }
}

}  // namespace

// Needs at least one run, as the middle sample is read unconditionally. With an even count it
// takes the upper middle: for 4 runs, index 2, the third fastest.
double medianSeconds(const std::function<void()>& fn, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    fn();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

bool wanted(std::string_view name) {
  const auto& lines = registry().wantedLines;
  return lines.empty() || lines.contains(name);
}

bool anyWanted(const Lines& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return wanted(line); });
}

// A time of 0.00042 s has a base-10 logarithm of about -3.4, floored to -4, so 6 decimals are used
// and it prints as 0.000420. Zero keeps four decimals, since it has no logarithm.
void printResult(std::string_view name, double seconds) {
  if (!wanted(name)) return;
  // Four decimals, or three significant digits for a figure under a millisecond.
  const int decimals = seconds > 0 && seconds < 0.001 ? 2 - static_cast<int>(std::floor(std::log10(seconds))) : 4;
  // The explicit length is needed because a string_view need not end in a null byte.
  std::printf("%.*s %.*f\n", static_cast<int>(name.size()), name.data(), decimals, seconds);
  std::fflush(stdout);
}

// Reads a kB figure of this process and returns it in MiB, so 2048 kB gives 2.0. A missing file or
// field gives 0.
double statusMiB(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Requiring the colon right after the name stops a field from matching a longer one that
    // begins the same way.
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      std::string_view value = std::string_view(line).substr(field.size() + 1);
      // from_chars does not skip blanks itself; the min covers a value with nothing but blanks,
      // where the search returns npos.
      value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
      std::int64_t kib = 0;
      std::from_chars(value.data(), value.data() + value.size(), kib);
      return static_cast<double>(kib) / 1024.0;
    }
  }
  return 0;
}

// Linux 4.0 and later.
void resetPeakMemory() {
  int fd = open("/proc/self/clear_refs", O_WRONLY);
  if (fd < 0) return;
  // Writing 5 makes the kernel reset the peak resident size to the current one, so a later peak
  // reading leaves out earlier work.
  if (write(fd, "5", 1) != 1) std::fprintf(stderr, "peak memory not reset\n");
  close(fd);
}

// A second generator with the same name replaces the first, unlike commands, which add up.
void registerGenerator(std::string name, std::function<void(const std::filesystem::path&)> write) {
  registry().generators[std::move(name)] = std::move(write);
}

void registerRunner(std::function<bool(const std::filesystem::path&)> accepts,
                    std::function<void(const std::filesystem::path&)> run) {
  registry().runners.emplace_back(std::move(accepts), std::move(run));
}

void registerTableOperation(int order, std::function<void(const RecordTable&)> run, Lines lines) {
  registry().tableOperations.emplace(order, Operation<const RecordTable&>{std::move(lines), std::move(run)});
}

void registerCommand(std::string name, std::function<void()> run) {
  registry().commands.emplace(std::move(name), std::move(run));
}

// Runs all commands under the name in registration order; false means there were none, which main
// answers with the usage text.
static bool runCommand(const std::string& name) {
  auto [begin, end] = registry().commands.equal_range(name);
  for (auto it = begin; it != end; ++it) it->second();
  return begin != end;
}

void runTableOperations(const RecordTable& table) { runOperations(registry().tableOperations, table); }

void registerTableFileOperation(int order, std::function<void(const std::filesystem::path&)> run, Lines lines) {
  registry().tableFileOperations.emplace(order,
                                         Operation<const std::filesystem::path&>{std::move(lines), std::move(run)});
}

void runTableFileOperations(const std::filesystem::path& table) {
  runOperations(registry().tableFileOperations, table);
}

void registerFolderOperation(int order, std::function<void(const std::filesystem::path&)> run, Lines lines) {
  registry().folderOperations.emplace(order, Operation<const std::filesystem::path&>{std::move(lines), std::move(run)});
}

void runFolderOperations(const std::filesystem::path& folder) { runOperations(registry().folderOperations, folder); }

}  // namespace vx::bench

int main(int argc, char** argv) {
  using namespace vx::bench;
  auto usage = [] {
    std::fprintf(stderr, "usage: vellumrix-bench generate NAME PATH | run PATH [NAME…] | COMMAND\n");
    return 2;
  };
  if (argc < 2) return usage();
  std::string verb = argv[1];
  try {
    // A lone word is taken as a command, and no line filter is set, so all its results print.
    if (argc == 2) return runCommand(verb) ? 0 : usage();
    if (verb == "generate" && argc == 4) {
      auto it = registry().generators.find(argv[2]);
      if (it == registry().generators.end()) {
        std::fprintf(stderr, "no generator named %s\n", argv[2]);
        return 2;
      }
      it->second(argv[3]);
      return 0;
    }
    if (verb == "run" && argc >= 3) {
      std::filesystem::path path = argv[2];
      // Must happen before a runner starts, because operations consult this set. Without names the
      // range is empty, which selects all lines.
      registry().wantedLines.insert(argv + 3, argv + argc);
      for (auto& [accepts, run] : registry().runners) {
        // The first runner to accept the path takes it; later ones are not asked.
        if (accepts(path)) {
          run(path);
          return 0;
        }
      }
      std::fprintf(stderr, "nothing runs on %s\n", argv[2]);
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vellumrix-bench: %s\n", e.what());
    return 1;
  }
  return usage();
}
