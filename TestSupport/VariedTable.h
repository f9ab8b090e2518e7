#pragma once
// A table of any size whose cells are made from their row and column on each read, as many
// threads at once as like: the size of the bench's tables without their file. Texts repeat as
// names do, codes mostly differ, some words are accented, some cells are empty, one column mixes
// every kind, and a few memos outgrow the search index's share of a row.

#include <cstdint>
#include <string>
#include <vector>

#include "VellumrixKit/Table/RecordTable.h"

namespace vx::testing {

class VariedTable final : public RecordTable {
 public:
  explicit VariedTable(std::int64_t rows) : rows_(rows) {}

  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return rows_; }

  CellValue cell(std::int64_t row, std::int64_t column) const override {
    std::uint64_t h = mix(static_cast<std::uint64_t>(row) * 16 + static_cast<std::uint64_t>(column));
    switch (column) {
      case 0: return CellValue::ofText(word(h) + " " + word(h >> 16));
      case 1: return CellValue::ofText("C" + std::to_string(h % 1'000'000));
      case 2: {
        std::uint64_t cents = h % 10'000'000;
        std::string text = std::to_string(cents / 100) + (cents % 100 < 10 ? ".0" : ".") + std::to_string(cents % 100);
        return CellValue::ofNumber(static_cast<double>(cents) / 100.0, text);
      }
      case 3: return h % 17 == 0 ? CellValue::null() : CellValue::ofInteger(number(h, 2001) - 1000);
      case 4:
        if (h % 13 == 0) return CellValue::null();
        return CellValue::ofDate({1900 + number(h, 200), 1 + number(h / 7, 12), 1 + number(h / 101, 28)});
      case 5: return CellValue::ofBool(h % 2 == 0);
      case 6:
        if (row % 49'999 == 7) {
          std::string memo(70'000, 'x');
          memo.append(" Stra\u00DFe ").append(word(h));
          return CellValue::ofText(std::move(memo));
        }
        return h % 3 == 0 ? CellValue::ofText(word(h) + "\nnote") : CellValue::null();
      default: return mixed(h);
    }
  }

 private:
  static std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
    return x ^ (x >> 31);
  }

  static std::int64_t number(std::uint64_t h, std::uint64_t below) { return static_cast<std::int64_t>(h % below); }

  static std::string word(std::uint64_t h) {
    static const char* const words[] = {"Anna",     "\u00C5ngstr\u00F6m", "Bob",   "Stra\u00DFe", "delta", "\u0394elta",
                                        "Zo\u00EB", "\u00D1and\u00FA",    "smith", "Smith",       "oak",   "OAK",
                                        "\u4E2D",   "ma\u00F1ana",        "Ole",   "\u00F8l",     "zebra"};
    return words[h % std::size(words)];
  }

  static CellValue mixed(std::uint64_t h) {
    switch (h % 7) {
      case 0: return CellValue::ofText(word(h >> 8));
      case 1: return CellValue::ofNumber(static_cast<double>(h % 1000) / 10.0, std::to_string(h % 1000));
      case 2: return CellValue::ofInteger(number(h, 500));
      case 3: return CellValue::ofDateTime({2000 + number(h, 30), 6, 15}, number(h, 86'400'000));
      case 4: return CellValue::ofBool(h % 3 == 0);
      case 5: return CellValue::ofDate({2000 + number(h, 30), 6, 15});
      default: return CellValue::null();
    }
  }

  std::int64_t rows_;
  std::vector<ColumnInfo> columns_{{"NAME", ColumnKind::text, ""},     {"CODE", ColumnKind::text, ""},
                                   {"AMOUNT", ColumnKind::number, ""}, {"QTY", ColumnKind::integer, ""},
                                   {"DUE", ColumnKind::date, ""},      {"PAID", ColumnKind::boolean, ""},
                                   {"NOTES", ColumnKind::memo, ""},    {"ANY", ColumnKind::text, ""}};
};

}  // namespace vx::testing
