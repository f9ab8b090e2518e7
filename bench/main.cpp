#include "Bench.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

namespace vx::bench {
namespace {

struct Registry {
  std::map<std::string, std::function<void(const std::filesystem::path&)>> generators;
  std::vector<std::pair<std::function<bool(const std::filesystem::path&)>,
                        std::function<void(const std::filesystem::path&)>>> runners;
  std::multimap<int, std::function<void(const RecordTable&)>> tableOperations;
  std::multimap<int, std::function<void(const std::filesystem::path&)>> tableFileOperations;
  std::multimap<int, std::function<void(const std::filesystem::path&)>> folderOperations;
  std::multimap<std::string, std::function<void()>> commands;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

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

void printResult(std::string_view name, double seconds) {
  // Four decimals, or three significant digits for a figure under a millisecond.
  const int decimals = seconds > 0 && seconds < 0.001 ? 2 - static_cast<int>(std::floor(std::log10(seconds))) : 4;
  std::printf("%.*s %.*f\n", static_cast<int>(name.size()), name.data(), decimals, seconds);
  std::fflush(stdout);
}

double statusMiB(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      std::string_view value = std::string_view(line).substr(field.size() + 1);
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
  if (write(fd, "5", 1) != 1) std::fprintf(stderr, "peak memory not reset\n");
  close(fd);
}

void registerGenerator(std::string name, std::function<void(const std::filesystem::path&)> write) {
  registry().generators[std::move(name)] = std::move(write);
}

void registerRunner(std::function<bool(const std::filesystem::path&)> accepts,
                    std::function<void(const std::filesystem::path&)> run) {
  registry().runners.emplace_back(std::move(accepts), std::move(run));
}

void registerTableOperation(int order, std::function<void(const RecordTable&)> run) {
  registry().tableOperations.emplace(order, std::move(run));
}

void registerCommand(std::string name, std::function<void()> run) {
  registry().commands.emplace(std::move(name), std::move(run));
}

static bool runCommand(const std::string& name) {
  auto [begin, end] = registry().commands.equal_range(name);
  for (auto it = begin; it != end; ++it) it->second();
  return begin != end;
}

void runTableOperations(const RecordTable& table) {
  for (auto& [order, run] : registry().tableOperations) run(table);
}

void registerTableFileOperation(int order, std::function<void(const std::filesystem::path&)> run) {
  registry().tableFileOperations.emplace(order, std::move(run));
}

void runTableFileOperations(const std::filesystem::path& table) {
  for (auto& [order, run] : registry().tableFileOperations) run(table);
}

void registerFolderOperation(int order, std::function<void(const std::filesystem::path&)> run) {
  registry().folderOperations.emplace(order, std::move(run));
}

void runFolderOperations(const std::filesystem::path& folder) {
  for (auto& [order, run] : registry().folderOperations) run(folder);
}

}  // namespace vx::bench

int main(int argc, char** argv) {
  using namespace vx::bench;
  auto usage = [] {
    std::fprintf(stderr, "usage: vellumrix-bench generate NAME PATH | run PATH | COMMAND\n");
    return 2;
  };
  if (argc < 2) return usage();
  std::string verb = argv[1];
  try {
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
    if (verb == "run" && argc == 3) {
      std::filesystem::path path = argv[2];
      for (auto& [accepts, run] : registry().runners) {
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
