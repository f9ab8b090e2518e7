#pragma once

#include "VellumrixKit/Table/MemoryTable.h"

namespace vx::fuzz {

// One column of every kind, and rows whose cells mix every cell kind with awkward values
// (NaN, extreme integers, invalid dates, empty and non-ASCII texts), as damaged files give.
const MemoryTable& sampleTable();
// Every row index of the sample table.
const RowList& sampleRows();

}  // namespace vx::fuzz
