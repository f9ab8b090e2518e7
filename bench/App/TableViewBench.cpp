// The table view on the offscreen platform, as a user drives it in the main window (1000 × 660)
// on a table file: `grid-open` (AppModel.open to the first rows painted), `grid-scroll` (a jump
// to a random row and its repaint, median), `grid-data` (the mean call of the grid's data, as
// the painter asks for it), `search-shown` (the last keystroke of a search to its rows
// painted, the index built before), `sort-shown` (a click on the C 30 column's header to its
// rows painted), `sort-shown-distinct` (the same on the C 10 column of mostly different codes) and `grid-stall` (the
// longest event the window thread handled in all of these and in selecting a record whose memo holds 8 MiB, which the
// bench writes; paints excepted).

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>

#include "AppBench.h"
#include "Bench.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/TemporaryFolder.h"
#include "Vellumrix/Platform/QtExecutor.h"
#include "Vellumrix/Views/DataGrid.h"
#include "Vellumrix/Views/MainView.h"
#include "Vellumrix/Views/RecordInspector.h"
#include "Vellumrix/Views/SearchField.h"
#include "Vellumrix/Views/TableFileView.h"

namespace vx::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Notes which grid last painted rows.
class PaintWatch final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (auto* view = qobject_cast<views::GridView*>(watched->parent()); view && view->model()->rowCount() > 0) {
        painted = view;
      }
    }
    return false;
  }
  const views::GridView* painted = nullptr;
};

struct Window {
  std::shared_ptr<platform::QtExecutor> executor = std::make_shared<platform::QtExecutor>();
  AppModel model{benchServices(executor, std::make_shared<OnDeviceAIProvider>())};
  std::unique_ptr<views::MainView> view;
  PaintWatch watch;

  Window() {
    view = std::make_unique<views::MainView>(model);
    view->resize(1000, 660);
    view->show();
    QApplication::instance()->installEventFilter(&watch);
    pumpUntil([] { return true; });
  }
  ~Window() {
    QApplication::instance()->removeEventFilter(&watch);
    view.reset();
    executor->stop();
  }

  static void pumpUntil(const std::function<bool()>& done) { pumpEventsUntil(done); }
  // Until `ready` holds and the selected table's grid has painted rows since `change`.
  void untilPainted(const std::function<void()>& change, const std::function<bool()>& ready) {
    watch.painted = nullptr;
    change();
    pumpUntil([&] {
      const views::TableFileView* shown = selectedTableView();
      return ready() && shown && watch.painted == shown->grid()->tableView();
    });
  }
  // The table view of the selected file, none until it shows.
  views::TableFileView* selectedTableView() const {
    const std::shared_ptr<OpenedFile> file = model.selectedFile();
    if (!file || !file->tableDocument()) return nullptr;
    for (auto* table : view->findChildren<views::TableFileView*>()) {
      if (table->document() == file->tableDocument()) return table;
    }
    return nullptr;
  }
  views::TableFileView& tableView() const {
    views::TableFileView* table = selectedTableView();
    if (!table) throw std::runtime_error("no table view");
    return *table;
  }
  views::GridView& grid() const { return *tableView().grid()->tableView(); }
};

void openLine(Window& w, const std::filesystem::path& path) {
  std::shared_ptr<OpenedFile> file;
  std::optional<double> read;
  const auto start = Clock::now();
  w.untilPainted([&] { w.model.open({path}); },
                 [&] {
                   file = w.model.selectedFile();
                   if (!read && file && file->tableDocument()) read = secondsSince(start);
                   return w.selectedTableView() != nullptr;
                 });
  printResult("grid-open", secondsSince(start));
  std::fprintf(stderr, "grid-open: the model read the table in %.3f s\n", read.value_or(0));
}

void scrollLines(Window& w) {
  views::GridView& grid = w.grid();
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> row(0, std::max(0, grid.model()->rowCount() - 1));
  std::vector<double> jumps;
  for (int i = 0; i < 40; ++i) {
    const auto start = Clock::now();
    grid.verticalScrollBar()->setValue(row(random));
    grid.viewport()->repaint();
    jumps.push_back(secondsSince(start));
  }
  std::sort(jumps.begin(), jumps.end());
  printResult("grid-scroll", jumps[jumps.size() / 2]);

  // The roles the painter asks of each visible cell, in its order.
  const int roles[] = {Qt::FontRole,       Qt::TextAlignmentRole, Qt::ForegroundRole, Qt::CheckStateRole,
                       Qt::DecorationRole, Qt::DisplayRole,       Qt::BackgroundRole};
  std::int64_t calls = 0;
  std::int64_t valid = 0;
  Clock::duration spent{};
  for (int i = 0; i < 40; ++i) {
    const int top = row(random);
    grid.verticalScrollBar()->setValue(top);
    const int visible = grid.viewport()->height() / grid.rowHeight() + 1;
    const auto start = Clock::now();
    for (int r = top; r < std::min(top + visible, grid.model()->rowCount()); ++r) {
      for (int c = 0; c < grid.model()->columnCount(); ++c) {
        const QModelIndex index = grid.model()->index(r, c);
        for (int role : roles) {
          valid += index.data(role).isValid() ? 1 : 0;
          ++calls;
        }
      }
    }
    spent += Clock::now() - start;
  }
  printResult("grid-data", std::chrono::duration<double>(spent).count() / static_cast<double>(calls));
  std::fprintf(stderr, "grid-data: %lld calls, %lld with a value\n", static_cast<long long>(calls),
               static_cast<long long>(valid));
}

void searchLine(Window& w, const std::string& word) {
  views::TableFileView& table = w.tableView();
  GridState& grid = *table.document()->grid();
  auto typeAndWait = [&](const QString& text) {
    const std::int64_t version = grid.version();
    QTest::keyClicks(table.searchField(), text);
    const auto last = Clock::now();
    w.untilPainted([] {}, [&] { return grid.version() > version && !grid.working(); });
    return secondsSince(last);
  };
  typeAndWait(QString::fromStdString(word));  // builds the index
  w.untilPainted([&] { table.searchField()->clear(), grid.setSearch(""); }, [&] { return !grid.working(); });
  const double seconds = typeAndWait(QString::fromStdString(word));
  printResult("search-shown", seconds);
  std::fprintf(stderr, "search-shown: \"%s\" shows %zu of %zu rows\n", word.c_str(), grid.rows().size(),
               grid.baseRows().size());
  w.untilPainted([&] { grid.setSearch(""); }, [&] { return !grid.working(); });
}

void sortLine(Window& w, std::int64_t column, std::string_view name) {
  views::GridView& view = w.grid();
  GridState& grid = *w.tableView().document()->grid();
  QHeaderView& header = *view.horizontalHeader();
  const int logical = static_cast<int>(column) + 1;
  view.scrollTo(view.model()->index(0, logical));
  w.pumpUntil([] { return true; });
  const QPoint at(header.sectionViewportPosition(logical) + header.sectionSize(logical) / 2, header.height() / 2);
  const std::int64_t version = grid.version();
  const auto start = Clock::now();
  w.untilPainted([&] { QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, at); },
                 [&] { return grid.version() > version && !grid.working(); });
  printResult(name, secondsSince(start));
}

// A dBase III table of three records whose second holds an 8 MiB memo in its .dbt file.
std::filesystem::path writeLongMemoTable(const std::filesystem::path& folder) {
  std::string memo;
  for (int line = 0; memo.size() < 8u * 1024 * 1024; ++line) {
    memo += "Entry " + std::to_string(line) + ": the delivery was checked, counted and signed for at the gate\r\n";
  }
  std::string dbt(512, '\0');
  auto putBlock = [&](const std::string& text) {
    const std::size_t block = dbt.size() / 512;
    dbt += text + "\x1A\x1A";
    dbt.resize((dbt.size() + 511) / 512 * 512, '\0');
    return block;
  };
  const std::size_t shortMemo = putBlock("A short note.");
  const std::size_t longMemo = putBlock(memo);
  const auto next = static_cast<std::uint32_t>(dbt.size() / 512);
  for (int i = 0; i < 4; ++i) dbt[static_cast<std::size_t>(i)] = static_cast<char>(next >> (8 * i));

  std::string table(32, '\0');
  table[0] = static_cast<char>(0x83);
  table[1] = 124, table[2] = 6, table[3] = 1;
  table[4] = 3;
  auto field = [](const char* name, char type, int length) {
    std::string d(32, '\0');
    d.replace(0, std::strlen(name), name);
    d[11] = type;
    d[16] = static_cast<char>(length);
    return d;
  };
  table += field("NAME", 'C', 20) + field("NOTES", 'M', 10) + "\x0D";
  table[8] = static_cast<char>(table.size() & 0xFF), table[9] = static_cast<char>(table.size() >> 8);
  table[10] = 31, table[11] = 0;
  auto record = [](const std::string& name, std::size_t block) {
    std::string r = " " + name;
    r.resize(21, ' ');
    std::string number = block ? std::to_string(block) : std::string();
    return r + std::string(10 - number.size(), ' ') + number;
  };
  table += record("Gate log, short", shortMemo) + record("Gate log, whole year", longMemo) + record("No log", 0);
  table += '\x1A';
  const std::filesystem::path path = folder / "GATELOG.DBF";
  std::ofstream(path, std::ios::binary) << table;
  std::ofstream(folder / "GATELOG.DBT", std::ios::binary) << dbt;
  return path;
}

// Opens the table with its folder (or selects it again) and waits for its rows on screen.
void showTable(Window& w, const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::shared_ptr<OpenedFile> file;
  w.untilPainted(
      [&] {
        file = w.model.open(path, folder);
        w.model.setSelectionID(file->id());
      },
      [&] { return w.selectedTableView() != nullptr; });
}

void longMemoLine(Window& w, const std::filesystem::path& path, const std::filesystem::path& folder) {
  showTable(w, path, folder);
  views::GridView& grid = w.grid();
  auto& inspector = *w.tableView().inspector();
  const auto start = Clock::now();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(1, 1)).center());
  w.pumpUntil([&] { return inspector.title() == QStringLiteral("Record 2"); });
  std::fprintf(stderr, "long memo: shown in the inspector after %.3f s\n", secondsSince(start));
}

void run(const std::filesystem::path& path) {
  benchApplication();
  Window w;
  TemporaryFolder folder;
  // A small table first: the window's fonts and views are made once, as in any session.
  const std::filesystem::path memoTable = writeLongMemoTable(folder.path());
  showTable(w, memoTable, folder.path());
  resetLongestEvent();
  openLine(w, path);
  const RecordTable& table = w.tableView().document()->grid()->table();
  scrollLines(w);
  if (auto text = columnWithDetail(table, "C 30")) {
    searchLine(w, wordInOnePercent(table, *text));
    sortLine(w, *text, "sort-shown");
  }
  if (auto codes = columnWithDetail(table, "C 10")) sortLine(w, *codes, "sort-shown-distinct");
  longMemoLine(w, memoTable, folder.path());
  printResult("grid-stall", longestEventSeconds());
  std::fprintf(stderr, "grid-stall: %s\n", longestEventWhat().c_str());
}

const Registration registration([] {
  registerTableFileOperation(
      60, run,
      {"grid-open", "grid-scroll", "grid-data", "search-shown", "sort-shown", "sort-shown-distinct", "grid-stall"});
});

}  // namespace
}  // namespace vx::bench
