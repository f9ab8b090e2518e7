// The JSON form of a record filter: decoding never fails loudly, a decoded filter survives a
// round trip unchanged, and applying it to cells of every kind is safe.
#include <cstdlib>

#include "VellumrixKit/Query/RecordFilter.h"
#include "fuzz/support/SampleTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vx::RecordFilter filter;
  try {
    filter = vx::RecordFilter::decodeJSON(text);
  } catch (const vx::RecordFilterDecodingError&) {
    return 0;
  }
  if (!(vx::RecordFilter::decodeJSON(filter.encodeJSON()) == filter)) std::abort();

  const auto& table = vx::fuzz::sampleTable();
  const auto& rows = vx::fuzz::sampleRows();
  const auto kept = filter.apply(table, rows);
  if (kept.size() > rows.size()) std::abort();
  for (const auto& condition : filter.conditions) {
    for (const auto kind : vx::allColumnKinds) {
      (void)condition.isUsable(kind);
      const auto test = condition.matcher(kind);
      for (const auto row : rows) test(table.cell(row, 0));
    }
  }
  return 0;
}
