#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "VellumrixKit/Table/ColumnInfo.h"

namespace vx {

// One field descriptor of a dBase-family table, laid out in the record.
struct DBFField {
  std::string name;
  char type = 'C';  // printable ASCII
  std::int64_t length = 0;
  std::int64_t decimals = 0;
  std::int64_t offset = 0;  // byte 0 of a record is the deletion flag
  bool isSystem = false;
  bool nullable = false;
  bool binary = false;
  // Bits of the Visual FoxPro null-flags field: the value is shorter than the field, or null.
  std::optional<std::int64_t> lengthBit;
  std::optional<std::int64_t> nullBit;

  // The kind by the type letter alone; the table reader settles memo and binary fields.
  ColumnKind kind() const;
  // "N 10.2", "C 20", "D".
  std::string detail() const;

  friend bool operator==(const DBFField&, const DBFField&) = default;
};

}  // namespace vx

template <>
struct std::hash<vx::DBFField> {
  std::size_t operator()(const vx::DBFField& f) const noexcept;
};
