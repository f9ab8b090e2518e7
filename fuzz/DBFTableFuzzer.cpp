// A dBase table with its memo file and .cpg text, as one input split into the three (and an
// optional fourth part of options: memo style, chosen code page). Building never fails but with
// DBFError, and every cell, deletion flag and record decodes within the bytes present.
#include <cstdlib>
#include <string>

#include "TextKit/Text.h"
#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/DBFTable.h"
#include "fuzz/support/FuzzInput.h"

namespace {

constexpr std::int64_t chosenPages[] = {437,  850,  852,  866,  874,   932,   936,   949, 950, 1250, 1251, 1252,
                                        1253, 1255, 1256, 1257, 10000, 10007, 65001, 620, 895, 0,    -1};

std::optional<vx::MemoFile::Style> memoStyle(std::string_view options) {
  if (options.empty()) return std::nullopt;
  switch (static_cast<unsigned char>(options[0]) % 4) {
    case 1: return vx::MemoFile::Style::dbt;
    case 2: return vx::MemoFile::Style::fpt;
    case 3: return vx::MemoFile::Style::smt;
    default: return std::nullopt;
  }
}

std::optional<std::int64_t> chosenPage(std::string_view options) {
  if (options.size() < 2 || options[1] == 0) return std::nullopt;
  return chosenPages[static_cast<unsigned char>(options[1]) % std::size(chosenPages)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = vx::fuzz::splitInput(data, size, 4);
  const auto& options = parts[3];
  std::optional<vx::FileBytes> memo;
  if (!parts[1].empty()) memo = vx::FileBytes(std::string(parts[1]));
  // As the loader passes it: only a short .cpg file, repaired to UTF-8.
  std::optional<std::string> cpg;
  if (!parts[2].empty() && parts[2].size() < 200) cpg = vx::text::decodeUTF8(parts[2]);
  try {
    const vx::DBFTable table(vx::FileBytes(std::string(parts[0])), memo, memoStyle(options), std::nullopt, cpg,
                             chosenPage(options));
    const auto count = table.recordCount();
    if (count < 0 || table.columns().size() != table.fieldIndexes().size()) std::abort();
    vx::fuzz::decodeEveryCell(table);
    for (std::int64_t r = -1; r <= count; ++r) {
      const auto record = table.recordBytes(r);
      if (record && (record->data() < table.data().data() ||
                     record->data() + record->size() > table.data().data() + table.data().size()))
        std::abort();
      (void)table.isDeleted(r);
    }
    const auto shown = table.recordIndexes(false);
    if (static_cast<std::int64_t>(shown.size()) + table.deletedCount() != count) std::abort();
    // Out-of-range cells are null, never a read outside the bytes.
    for (const auto column : {std::int64_t{-1}, static_cast<std::int64_t>(table.columns().size())})
      if (!table.cell(0, column).isNull()) std::abort();
    if (!table.cell(count, 0).isNull() || !table.cell(-1, 0).isNull()) std::abort();
  } catch (const vx::DBFError&) {
  }
  return 0;
}
