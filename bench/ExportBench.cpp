// Table operations of the writers: `csv`, `xlsx` and `sqlite`, each writing all rows and
// columns of the opened table to a file in a private temporary folder. After each timing line
// a memory line gives the peak resident memory above what the process held before (the table
// and the row list) next to the size of the file written.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <string>

#include "Bench.h"
#include "VellumrixKit/Export/SQLiteExport.h"
#include "VellumrixKit/Export/TableExport.h"

namespace vx::bench {
namespace {

class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vx-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void writeBytes(const std::filesystem::path& path, const ByteBuffer& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    throw std::runtime_error("cannot write " + path.string());
  }
  std::fclose(file);
}

RowList allRows(const RecordTable& table) {
  RowList rows(static_cast<std::size_t>(table.rowCount()));
  std::iota(rows.begin(), rows.end(), 0);
  return rows;
}

void measure(std::string_view name, const RecordTable& table,
             const std::function<void(const RowList&, const std::filesystem::path&)>& exportTo) {
  PrivateFolder folder;
  std::filesystem::path file = folder.path() / "export";
  RowList rows = allRows(table);
  resetPeakMemory();
  double before = statusMiB("VmRSS");
  double seconds = medianSeconds([&] { exportTo(rows, file); }, 3);
  double peak = statusMiB("VmHWM");
  double output = static_cast<double>(std::filesystem::file_size(file)) / 1048576.0;
  printResult(name, seconds);
  std::printf("%.*s memory: peak %.0f MiB above %.0f MiB held before; file %.0f MiB\n", static_cast<int>(name.size()),
              name.data(), peak - before, before, output);
  std::fflush(stdout);
}

Registration registration([] {
  registerTableOperation(30,
                         [](const RecordTable& table) {
                           measure("csv", table, [&](const RowList& rows, const std::filesystem::path& file) {
                             writeBytes(file, TableExport::csv(table, rows));
                           });
                         },
                         {"csv"});
  registerTableOperation(31,
                         [](const RecordTable& table) {
                           measure("xlsx", table, [&](const RowList& rows, const std::filesystem::path& file) {
                             writeBytes(file, TableExport::xlsx(table, rows, "w1").data);
                           });
                         },
                         {"xlsx"});
  registerTableOperation(32,
                         [](const RecordTable& table) {
                           measure("sqlite", table, [&](const RowList& rows, const std::filesystem::path& file) {
                             SQLiteExport::write(table, rows, "w1", file);
                           });
                         },
                         {"sqlite"});
});

}  // namespace
}  // namespace vx::bench
