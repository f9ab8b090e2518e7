/*
 * Describes one table column by name, kind and a detail text, so that columns can be compared,
 * hashed and written out by kind. Equality and the hash both cover the three fields, so columns
 * can serve as keys in unordered containers.
 */
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// `bool` is a C++ keyword: its case is `boolean`, its raw value stays "bool".
enum class ColumnKind { text, number, integer, date, dateTime, boolean, memo, binary };

// columnKindFromRawValue() walks this list, so a kind left out here is never found by its raw
// value.
inline constexpr std::array<ColumnKind, 8> allColumnKinds = {
    ColumnKind::text, ColumnKind::number, ColumnKind::integer, ColumnKind::date,
    ColumnKind::dateTime, ColumnKind::boolean, ColumnKind::memo, ColumnKind::binary};

std::string_view rawValue(ColumnKind kind);
std::optional<ColumnKind> columnKindFromRawValue(std::string_view raw);
inline bool isNumeric(ColumnKind kind) { return kind == ColumnKind::number || kind == ColumnKind::integer; }

struct ColumnInfo {
  std::string name;
  ColumnKind kind = ColumnKind::text;
  std::string detail;

  friend bool operator==(const ColumnInfo&, const ColumnInfo&) = default;
};

}  // namespace vx

template <>
struct std::hash<vx::ColumnInfo> {
  std::size_t operator()(const vx::ColumnInfo& c) const noexcept;
};
