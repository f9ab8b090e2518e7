/*
 * Maps column kinds to raw names and back through one switch, so both directions agree, and hashes
 * a column over the same fields its equality compares.
 */
#include "VellumrixKit/Table/ColumnInfo.h"

namespace vx {

std::string_view rawValue(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::text: return "text";
    case ColumnKind::number: return "number";
    case ColumnKind::integer: return "integer";
    case ColumnKind::date: return "date";
    case ColumnKind::dateTime: return "dateTime";
    case ColumnKind::boolean: return "bool";
    case ColumnKind::memo: return "memo";
    case ColumnKind::binary: return "binary";
  }
  // Reached only by a value outside the enumerators, which then reads as text.
  return "text";
}

std::optional<ColumnKind> columnKindFromRawValue(std::string_view raw) {
  for (ColumnKind kind : allColumnKinds) {
    if (rawValue(kind) == raw) return kind;
  }
  // Matching is exact: "boolean" gives nothing, "bool" gives a kind.
  return std::nullopt;
}

}  // namespace vx

std::size_t std::hash<vx::ColumnInfo>::operator()(const vx::ColumnInfo& c) const noexcept {
  std::hash<std::string_view> h;
  return (h(c.name) * 1000003u ^ h(vx::rawValue(c.kind))) * 1000003u ^ h(c.detail);
}
