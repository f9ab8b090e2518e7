#pragma once
// vellumrix-bench: each *Bench.cpp registers its generators, file runners and table
// operations at start-up; main() dispatches.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VellumrixKit/Table/RecordTable.h"

namespace vx::bench {

// The median of several timed runs of fn, in seconds.
double medianSeconds(const std::function<void()>& fn, int runs = 5);
// Prints one result line: "name seconds", when the line is wanted.
void printResult(std::string_view name, double seconds);

// Whether a line runs and prints: every line, unless `run PATH NAME…` named some.
bool wanted(std::string_view name);
// The lines an operation prints: it runs when one of them is wanted. Without a list it always
// runs, and only its wanted lines print.
using Lines = std::vector<std::string>;
bool anyWanted(const Lines& lines);

// A field of /proc/self/status in MiB ("VmHWM", "VmRSS").
double statusMiB(std::string_view field);
// Lets VmHWM measure the peak from here on.
void resetPeakMemory();

// `vellumrix-bench generate NAME PATH`
void registerGenerator(std::string name, std::function<void(const std::filesystem::path&)> write);
// The first `records` records of the bench's own dBase table: w1 holds a million, w10 ten.
void writeWorkTable(const std::filesystem::path& path, std::uint32_t records);

// `vellumrix-bench run PATH [NAME…]`: the first runner that accepts PATH runs.
void registerRunner(std::function<bool(const std::filesystem::path&)> accepts,
                    std::function<void(const std::filesystem::path&)> run);

// `vellumrix-bench NAME`: every function registered under NAME runs, in registration order.
void registerCommand(std::string name, std::function<void()> run);

// Operations on an opened table, run in order of `order` by whichever runner opened it.
void registerTableOperation(int order, std::function<void(const RecordTable&)> run, Lines lines = {});
void runTableOperations(const RecordTable& table);

// Operations on a table file, run in order of `order` after the table's own figures.
void registerTableFileOperation(int order, std::function<void(const std::filesystem::path&)> run, Lines lines = {});
void runTableFileOperations(const std::filesystem::path& table);

// The first column whose detail is `detail` ("C 30"), or none (said on stderr).
std::optional<std::int64_t> columnWithDetail(const RecordTable& table, std::string_view detail);
// A word of the text column held by about 1% of rows.
std::string wordInOnePercent(const RecordTable& table, std::int64_t column);

// Operations on a folder, run in order of `order` after the folder's own figures.
void registerFolderOperation(int order, std::function<void(const std::filesystem::path&)> run, Lines lines = {});
void runFolderOperations(const std::filesystem::path& folder);

struct Registration {
  explicit Registration(const std::function<void()>& registerAll) { registerAll(); }
};

}  // namespace vx::bench
