#pragma once

#include <cstdint>

#include "VellumrixKit/Table/RecordTable.h"

namespace vx::hardening {

// Decodes every cell of a table; gives the number of cell texts that are not UTF-8.
std::int64_t decodeEveryCell(const RecordTable& table);

}  // namespace vx::hardening
