#pragma once
// A table of one text column whose texts mostly differ but share long beginnings, as invoice
// numbers, account codes and street addresses do: 5 to 18 characters alike, then numbers,
// letters, case and accents apart, a text that is another's beginning, long tails. Every
// eleventh cell is empty and every seventh repeats an earlier row's text. Cells are made from
// their row on each read, as many threads at once as like.

#include <cstdint>
#include <string>
#include <vector>

#include "VellumrixKit/Table/RecordTable.h"

namespace vx::testing {

class SharedBeginningsTable final : public RecordTable {
 public:
  explicit SharedBeginningsTable(std::int64_t rows) : rows_(rows) {}

  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return rows_; }

  CellValue cell(std::int64_t row, std::int64_t) const override {
    if (row % 11 == 0) return CellValue::null();
    auto r = static_cast<std::uint64_t>(row % 7 == 0 ? row / 7 + 1 : row);
    return CellValue::ofText(text(mix(r)));
  }

 private:
  static std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
    return x ^ (x >> 31);
  }

  static std::string text(std::uint64_t h) {
    static const char* const beginnings[] = {"ACME-", "INV-2024-0", "CUSTOMER/ACCT/0", "Stra\u00DFe 12, Wien "};
    std::string s = beginnings[h % 4];
    std::uint64_t t = h >> 8;
    switch (t % 6) {
      case 0: return s + std::to_string(t % 1'000'000);
      case 1: {
        for (int i = 0; i < 5; ++i, t /= 36) s += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[t % 36];
        return s;
      }
      case 2: return s + ((t >> 3) % 3 == 0 ? "\u00E9" : (t >> 3) % 3 == 1 ? "e" : "E") + std::to_string(t % 50);
      case 3: return (t >> 3) % 5 == 0 ? s : s + "x";
      case 4: return s + std::string(40, 'z') + std::to_string(t % 100'000);
      default: return s + std::to_string(t % 1000) + "-" + std::to_string((t >> 12) % 1000);
    }
  }

  std::int64_t rows_;
  std::vector<ColumnInfo> columns_{{"REF", ColumnKind::text, ""}};
};

}  // namespace vx::testing
