// Table operations of the text services: `fold`, `compare` and `sort-keys` over every cell of the
// table's text columns, each beside the plain ICU road (`-icu`) that the fast roads must equal.

#include <string>
#include <vector>

#include "Bench.h"
#include "TextKit/ICUText.h"
#include "TextKit/Text.h"

namespace vx::bench {
namespace {

// Copies the cells out column by column, so that the timed loops touch plain strings and not the
// table. Neighbours in the list are therefore successive rows of one column, except where two
// columns meet.
std::vector<std::string> textCells(const RecordTable& table) {
  std::vector<std::string> texts;
  const auto& columns = table.columns();
  CellValue cell;
  for (std::size_t column = 0; column < columns.size(); ++column) {
    if (columns[column].kind != ColumnKind::text) continue;
    for (std::int64_t row = 0; row < table.rowCount(); ++row) {
      table.cellInto(row, static_cast<std::int64_t>(column), cell);
      texts.push_back(cell.text());
    }
  }
  return texts;
}

// Also times the sort keys, which have the same shape: a text in, bytes appended to out. Clearing
// out before each text keeps the results from piling up.
template <typename Fold>
void benchFold(const std::vector<std::string>& texts, const char* name, Fold fold) {
  if (!wanted(name)) return;
  std::string out;
  printResult(name, medianSeconds([&] {
                for (const auto& text : texts) {
                  out.clear();
                  fold(text, out);
                }
              }));
}

template <typename Compare>
void benchCompare(const std::vector<std::string>& texts, const char* name, Compare compare) {
  if (!wanted(name)) return;
  // The volatile store makes the sum count as used; otherwise the optimiser could drop comparisons
  // whose result nobody reads.
  volatile int sink = 0;
  printResult(name, medianSeconds([&] {
                int sum = 0;
                // Compares each text with the one before it, so n texts give n - 1 comparisons and
                // a single text gives none.
                for (std::size_t i = 1; i < texts.size(); ++i) sum += compare(texts[i - 1], texts[i]);
                sink = sum;
              }));
}

// Collects the texts once for all five measurements. Each helper asks wanted() for its own name,
// which must match the list registered below.
void benchText(const RecordTable& table) {
  std::vector<std::string> texts = textCells(table);
  if (texts.empty()) return;
  benchFold(texts, "fold", [](const std::string& s, std::string& out) { text::foldAppend(s, out); });
  benchFold(texts, "fold-icu", [](const std::string& s, std::string& out) { text::foldWithICU(s, out); });
  benchCompare(texts, "compare", [](const std::string& a, const std::string& b) { return text::compare(a, b); });
  benchCompare(texts, "compare-icu",
               [](const std::string& a, const std::string& b) { return text::compareWithICU(a, b); });
  benchFold(texts, "sort-keys", [](const std::string& s, std::string& out) { text::appendSortKey(s, out); });
}

const Registration registration([] {
  registerTableOperation(10, benchText, {"fold", "fold-icu", "compare", "compare-icu", "sort-keys"});
});

}  // namespace
}  // namespace vx::bench
