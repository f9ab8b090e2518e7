// Table operations of search, sort and filter: `index`, `search`, `sort-text`, `sort-distinct`,
// `sort-number` and `filter`, each the median of several runs over all rows of the opened table, and
// `index-memory`, the MiB the index of every row holds (printed where the seconds go).

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>

#include "Bench.h"
#include "VellumrixKit/Query/QueryText.h"
#include "VellumrixKit/Query/RecordFilter.h"
#include "VellumrixKit/Query/SearchIndex.h"
#include "VellumrixKit/Query/TableQuery.h"

namespace vx::bench {

std::optional<std::int64_t> columnWithDetail(const RecordTable& table, std::string_view detail) {
  const auto& columns = table.columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].detail == detail) return static_cast<std::int64_t>(i);
  }
  std::fprintf(stderr, "no %.*s column: skipped\n", static_cast<int>(detail.size()), detail.data());
  return std::nullopt;
}

// A word of the text column held by about 1% of rows, counted on rows spread over the table.
std::string wordInOnePercent(const RecordTable& table, std::int64_t column) {
  std::int64_t step = std::max<std::int64_t>(table.rowCount() / 20'000, 1);
  std::int64_t sampled = 0;
  std::unordered_map<std::string, std::int64_t> rowsHolding;
  for (std::int64_t row = 0; row < table.rowCount(); row += step, ++sampled) {
    auto words = query::foldedWords(table.cell(row, column).text());
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (const auto& word : words) ++rowsHolding[word];
  }
  std::string best;
  double bestDistance = INFINITY;
  for (const auto& [word, count] : rowsHolding) {
    double distance = std::abs(static_cast<double>(count) / static_cast<double>(sampled) - 0.01);
    if (distance < bestDistance) best = word, bestDistance = distance;
  }
  return best;
}

namespace {

RowList allRows(const RecordTable& table) {
  RowList rows(static_cast<std::size_t>(table.rowCount()));
  std::iota(rows.begin(), rows.end(), 0);
  return rows;
}

void benchIndex(const RecordTable& table) {
  printResult("index", medianSeconds([&] { SearchIndex::build(table); }, 3));
}

// Anonymous resident memory, so that a mapped table's pages the build reads don't count; freed
// heap goes back to the system first.
double heldMiB() {
  malloc_trim(0);
  return statusMiB("RssAnon");
}

void benchIndexPack(const RecordTable& table) {
  const SearchIndex built = SearchIndex::build(table);
  printResult("index-pack", medianSeconds([&] { built.packed({}); }, 3));
}

// The index a grid keeps: packed once its first search is shown, the built one let go.
void benchIndexMemory(const RecordTable& table) {
  const double before = heldMiB();
  std::optional<SearchIndex> index = SearchIndex::build(table).packed({});
  printResult("index-memory", heldMiB() - before);
}

void benchSearch(const RecordTable& table) {
  auto text = columnWithDetail(table, "C 30");
  if (!text) return;
  auto index = *SearchIndex::build(table).packed({});
  auto rows = allRows(table);
  std::string word = wordInOnePercent(table, *text);
  std::size_t found = 0;
  double seconds = medianSeconds([&] { found = TableQuery::search(table, index, rows, word).size(); });
  std::fprintf(stderr, "search: \"%s\" in %zu of %zu rows\n", word.c_str(), found, rows.size());
  printResult("search", seconds);
}

void benchSort(const RecordTable& table, std::string_view name, std::string_view detail) {
  auto column = columnWithDetail(table, detail);
  if (!column) return;
  auto rows = allRows(table);
  printResult(name, medianSeconds([&] { TableQuery::sort(table, rows, *column, true); }));
}

void benchFilter(const RecordTable& table) {
  auto number = columnWithDetail(table, "N 12.2");
  auto text = columnWithDetail(table, "C 30");
  if (!number || !text) return;
  RecordFilter filter{{RecordFilter::Condition{*number, RecordFilter::Op::atLeast, "5000", std::nullopt},
                       RecordFilter::Condition{*text, RecordFilter::Op::contains, "ar", std::nullopt}},
                      true};
  auto rows = allRows(table);
  std::size_t kept = 0;
  double seconds = medianSeconds([&] { kept = filter.apply(table, rows).size(); });
  std::fprintf(stderr, "filter: %zu of %zu rows\n", kept, rows.size());
  printResult("filter", seconds);
}

const Registration registration([] {
  registerTableOperation(20, benchIndex, {"index"});
  registerTableOperation(20, benchIndexPack, {"index-pack"});
  registerTableOperation(21, benchSearch, {"search"});
  registerTableOperation(22, [](const RecordTable& t) { benchSort(t, "sort-text", "C 30"); }, {"sort-text"});
  registerTableOperation(22, [](const RecordTable& t) { benchSort(t, "sort-distinct", "C 10"); }, {"sort-distinct"});
  registerTableOperation(23, [](const RecordTable& t) { benchSort(t, "sort-number", "N 12.2"); }, {"sort-number"});
  registerTableOperation(24, benchFilter, {"filter"});
  registerTableOperation(25, benchIndexMemory, {"index-memory"});
});

}  // namespace
}  // namespace vx::bench
