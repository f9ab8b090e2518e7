#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VellumrixKit/Table/RecordTable.h"

namespace vx {

// Conditions on a table's cells that must all hold, or of which one must hold. Operands arrive
// as text (a language model wrote them) and are read by tolerant rules when the filter runs.
struct RecordFilter {
  enum class Op {
    equals,
    notEquals,
    contains,
    startsWith,
    greaterThan,
    lessThan,
    atLeast,
    atMost,
    between,
    isEmpty,
    isNotEmpty
  };

  static constexpr std::array<Op, 11> allOps = {Op::equals,      Op::notEquals, Op::contains,  Op::startsWith,
                                                Op::greaterThan, Op::lessThan,  Op::atLeast,   Op::atMost,
                                                Op::between,     Op::isEmpty,   Op::isNotEmpty};
  // The case name, which is also the operator's word in JSON and in the answer schema.
  static std::string_view rawValue(Op op);
  // Exact, case-sensitive.
  static std::optional<Op> opFromRawValue(std::string_view raw);
  static bool needsValue(Op op) { return op != Op::isEmpty && op != Op::isNotEmpty; }

  // A test of one cell. Holds its own scratch buffers: one instance per thread.
  using CellTest = std::function<bool(const CellValue&)>;

  struct Condition {
    std::int64_t column = 0;
    Op op = Op::equals;
    std::string value;
    // The upper end of `between`; absent for every other operator.
    std::optional<std::string> value2;

    // Whether the filter asker may offer this condition on a column of that kind.
    bool isUsable(ColumnKind kind) const;
    // Reads, trims and folds the operands once, so that the test per cell does no parsing.
    CellTest matcher(ColumnKind kind) const;

    friend bool operator==(const Condition&, const Condition&) = default;
  };

  std::vector<Condition> conditions;
  bool matchAll = true;

  friend bool operator==(const RecordFilter&, const RecordFilter&) = default;

  // The rows that match, in their incoming order; empty when stop is requested (looked at
  // before every 4096th position of rows). Conditions on columns the table lacks are ignored.
  RowList apply(const RecordTable& table, const RowList& rows, std::stop_token stop = {}) const;

  // "1,250.50", "1.250,50", "$1 250.50", "-€3,5": thousands marks of either style.
  static std::optional<double> parseNumber(std::string_view text);
  // The first and last day of the year, month or day written "yyyy", "yyyy-mm" or "yyyy-mm-dd".
  static std::optional<std::pair<DayDate, DayDate>> parseDateRange(std::string_view text);
  // Yes and no words in English and Spanish.
  static std::optional<bool> parseBool(std::string_view text);

  // JSON form: {"conditions": [{"column", "op", "value", "value2"?}], "matchAll"}.
  nlohmann::json toJSON() const;
  std::string encodeJSON() const;
  // Throws RecordFilterDecodingError.
  static RecordFilter fromJSON(const nlohmann::json& json);
  static RecordFilter decodeJSON(std::string_view text);
};

struct RecordFilterDecodingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vx

template <>
struct std::hash<vx::RecordFilter::Condition> {
  std::size_t operator()(const vx::RecordFilter::Condition& c) const noexcept;
};

template <>
struct std::hash<vx::RecordFilter> {
  std::size_t operator()(const vx::RecordFilter& f) const noexcept;
};
