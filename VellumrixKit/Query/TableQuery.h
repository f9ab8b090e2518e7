#pragma once

#include <cstdint>
#include <stop_token>
#include <string_view>

#include "VellumrixKit/Query/SearchIndex.h"
#include "VellumrixKit/Table/RecordTable.h"

// Search and column sort over lists of row indexes. Each call stands alone and never throws;
// a call whose stop was requested gives the empty list, which its caller drops.
namespace vx::TableQuery {

// The rows whose folded text holds every word of the search text (split at white space, folded),
// in the given order: the index answers, and the table's cells only for rows the index holds cut
// and the kept part does not match. The index is the table's own. Rows outside the index are
// dropped. Stop is looked at before every 4096th position. A text without words gives the rows
// unchanged. The index and the rows are searched in slices through run.
RowList search(const RecordTable& table, const SearchIndex& index, const RowList& rows, std::string_view searchText,
               std::stop_token stop = {}, const RunSlices& run = {});

// The same selection read from the cells directly, without an index and without cancellation.
RowList searchCells(const RecordTable& table, const RowList& rows, std::string_view searchText);

// The rows ordered by their cells in column (CellValue's order), ascending or descending; equal
// cells keep their incoming order either way. A column the table lacks leaves the rows as they
// are. Stop is looked at before every 4096th position read and every 65,536th comparison. The
// cells' keys are made in slices of the rows through run.
RowList sort(const RecordTable& table, const RowList& rows, std::int64_t column, bool ascending,
             std::stop_token stop = {}, const RunSlices& run = {});

}  // namespace vx::TableQuery
