/*
 * Derives what the rest of the program shows and compares about a field from its descriptor
 * values. The type letter picks the column kind, and letter, length and decimals make the short
 * type text. The hash mixes in the same members that the defaulted comparison looks at, so a
 * member added to the struct should be added there too.
 */
#include "VellumrixKit/DBF/DBFField.h"

#include "VellumrixKit/DBF/ByteOrder.h"

namespace vx {

ColumnKind DBFField::kind() const {
  switch (type) {
    case 'C':
    case 'V': return ColumnKind::text;
    // N with 0 decimals counts as integer and N with 2 as number, while F stays a number even
    // without decimals.
    case 'N': return decimals == 0 ? ColumnKind::integer : ColumnKind::number;
    case 'F':
    case 'Y':
    case 'O':
    case 'B': return ColumnKind::number;
    case 'I':
    case '+': return ColumnKind::integer;
    case 'D': return ColumnKind::date;
    case 'T':
    case '@': return ColumnKind::dateTime;
    case 'L': return ColumnKind::boolean;
    case 'M': return ColumnKind::memo;
    default: return ColumnKind::binary;
  }
}

std::string DBFField::detail() const {
  std::string text(1, type);
  bool numeric = type == 'N' || type == 'F';
  if (numeric || type == 'C' || type == 'V') {
    text += ' ';
    text += std::to_string(length);
    if (numeric && decimals > 0) {
      text += '.';
      text += std::to_string(decimals);
    }
  }
  return text;
}

}  // namespace vx

std::size_t std::hash<vx::DBFField>::operator()(const vx::DBFField& f) const noexcept {
  std::hash<std::int64_t> h;
  std::size_t seed = std::hash<std::string>{}(f.name);
  vx::bytes::hashCombine(seed, static_cast<std::size_t>(f.type));
  vx::bytes::hashCombine(seed, h(f.length));
  vx::bytes::hashCombine(seed, h(f.decimals));
  vx::bytes::hashCombine(seed, h(f.offset));
  vx::bytes::hashCombine(seed, f.isSystem);
  vx::bytes::hashCombine(seed, f.nullable);
  vx::bytes::hashCombine(seed, f.binary);
  // An absent bit mixes in 0 and bit 0 mixes in 1, so the two cases stay apart.
  vx::bytes::hashCombine(seed, f.lengthBit ? h(*f.lengthBit) + 1 : 0);
  vx::bytes::hashCombine(seed, f.nullBit ? h(*f.nullBit) + 1 : 0);
  return seed;
}
