// The application model on the pool executor, as the window would drive it: `model-open`
// (a table file to its table state), the grid refreshes `refresh-search` (the first, with the
// index), `refresh-search2`, `refresh-sort`, `refresh-filter` (each after its pause) and
// `refresh-cancel` (a newer change frees a running sort's worker), the exports `model-csv`,
// `model-xlsx` and `model-sqlite` (from the save panel's answer to the file in place, each with
// a memory line), and `model-folder` (a folder opened until every file settled). `main-max` and
// `export-main-max` are the longest main-thread jobs seen, what decides whether a window
// would stutter.

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "Bench.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/TemporaryFolder.h"
#include "Vellumrix/Model/ThreadPoolExecutor.h"

namespace vx::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One model with every service it needs; the bench thread is its main thread.
struct Harness {
  std::shared_ptr<ThreadPoolExecutor> executor = std::make_shared<ThreadPoolExecutor>();
  std::shared_ptr<FakeFilePanels> panels = std::make_shared<FakeFilePanels>();
  AppModel model;

  Harness()
      : model(AppModel::Services{executor, std::make_shared<MemorySettingsStore>(), panels,
                                 std::make_shared<MemoryPasteboard>(), std::make_shared<OnDeviceAIProvider>(),
                                 std::make_shared<FakeGanttPDFWriter>(), FileReader::system()}) {}
  ~Harness() { executor->stop(); }

  void until(const std::function<bool()>& done) const {
    if (!executor->runMainUntil(done, 600s)) throw std::runtime_error("the model did not settle");
  }
  double mainMax() const { return std::chrono::duration<double>(executor->longestMainJob()).count(); }
};

std::shared_ptr<OpenedFile> openTable(Harness& h, const std::filesystem::path& path) {
  auto file = h.model.open(path, std::nullopt);
  h.until([&] { return !file->isLoading(); });
  if (!file->tableDocument()) throw std::runtime_error("not a table: " + path.string());
  return file;
}

// The time from a change until its rows are stored, less the pause before computing.
double refreshSeconds(Harness& h, GridState& grid, const std::function<void()>& change) {
  double pause = grid.table().rowCount() > GridState::shortPauseRowLimit ? 0.25 : 0.06;
  std::int64_t version = grid.version();
  auto start = Clock::now();
  change();
  h.until([&] { return grid.version() > version; });
  return secondsSince(start) - pause;
}

// A sort is started and, while its worker sorts, replaced by a newer change: the time until
// the worker is free again.
double cancelSeconds(Harness& h, GridState& grid, std::int64_t column) {
  grid.setSort(GridSort{column, false});
  h.until([&] { return h.executor->busyWorkers() > 0; });
  std::this_thread::sleep_for(50ms);
  auto start = Clock::now();
  grid.setSort(std::nullopt);
  if (!h.executor->waitUntilWorkersIdle(600s)) throw std::runtime_error("the sort never ended");
  return secondsSince(start);
}

void refreshLines(Harness& h, GridState& grid) {
  if (!anyWanted({"refresh-search", "refresh-search2", "refresh-sort", "refresh-filter", "refresh-cancel"})) return;
  auto text = columnWithDetail(grid.table(), "C 30");
  auto number = columnWithDetail(grid.table(), "N 12.2");
  if (!text || !number) return;
  std::string word = wordInOnePercent(grid.table(), *text);
  double before = statusMiB("VmRSS");
  printResult("refresh-search", refreshSeconds(h, grid, [&] { grid.setSearch(word); }));
  printResult("refresh-search2", refreshSeconds(h, grid, [&] { grid.setSearch(word + " "); }));
  std::fprintf(stderr, "refresh-search: \"%s\" in %zu of %zu rows\n", word.c_str(), grid.rows().size(),
               grid.baseRows().size());
  grid.setSearch("");
  printResult("refresh-sort", refreshSeconds(h, grid, [&] { grid.setSort(GridSort{*text, true}); }));
  std::fprintf(stderr, "# grid after a search and a sort: %.0f MiB more resident (index and row lists)\n",
               statusMiB("VmRSS") - before);
  grid.setSort(std::nullopt);
  RecordFilter filter{{RecordFilter::Condition{*number, RecordFilter::Op::atLeast, "5000", std::nullopt},
                       RecordFilter::Condition{*text, RecordFilter::Op::contains, "ar", std::nullopt}},
                      true};
  printResult("refresh-filter", refreshSeconds(h, grid, [&] { grid.setFilter(filter); }));
  grid.setFilter(std::nullopt);
  printResult("refresh-cancel", cancelSeconds(h, grid, *text));
}

void exportLines(Harness& h) {
  TemporaryFolder folder;
  h.executor->resetLongestMainJob();
  for (ExportFormat format : {ExportFormat::csv, ExportFormat::xlsx, ExportFormat::sqlite}) {
    std::string name = "model-" + std::string(rawValue(format));
    if (!wanted(name)) continue;
    std::filesystem::path destination = folder.path() / ("export." + std::string(rawValue(format)));
    h.panels->saveAnswer = destination;
    resetPeakMemory();
    double before = statusMiB("VmRSS");
    auto start = Clock::now();
    h.model.exportRows(format);
    h.until([&] { return !h.model.exporting(); });
    double seconds = secondsSince(start);
    if (h.model.problem()) throw std::runtime_error(*h.model.problem());
    printResult(name, seconds);
    std::printf("%s memory: peak %.0f MiB above %.0f MiB held before; file %.0f MiB\n", name.c_str(),
                statusMiB("VmHWM") - before, before,
                static_cast<double>(std::filesystem::file_size(destination)) / 1048576.0);
    std::fflush(stdout);
    std::filesystem::remove(destination);
  }
  printResult("export-main-max", h.mainMax());
}

void runTable(const std::filesystem::path& path) {
  double mainMax = 0;
  if (wanted("model-open")) {
    printResult("model-open", medianSeconds(
                                  [&] {
                                    Harness h;
                                    openTable(h, path);
                                    mainMax = std::max(mainMax, h.mainMax());
                                  },
                                  3));
  }
  Harness h;
  auto file = openTable(h, path);
  h.model.setSelectionID(file->id());
  refreshLines(h, *file->grid());
  printResult("main-max", std::max(mainMax, h.mainMax()));
  exportLines(h);
}

void runFolder(const std::filesystem::path& folder) {
  Harness h;
  bool listed = false;
  auto start = Clock::now();
  h.model.open({folder}, [&] { listed = true; });
  h.until([&] {
    return listed && std::none_of(h.model.files().begin(), h.model.files().end(),
                                  [](const auto& file) { return file->isLoading(); });
  });
  printResult("model-folder", secondsSince(start));
  std::fprintf(stderr, "model-folder: %zu files opened\n", h.model.files().size());
  printResult("main-max", h.mainMax());
}

const Registration registration([] {
  registerTableFileOperation(
      50, runTable,
      {"model-open", "refresh-search", "refresh-search2", "refresh-sort", "refresh-filter", "refresh-cancel",
       "main-max", "model-csv", "model-xlsx", "model-sqlite", "export-main-max"});
  registerFolderOperation(50, runFolder, {"model-folder", "main-max"});
});

}  // namespace
}  // namespace vx::bench
