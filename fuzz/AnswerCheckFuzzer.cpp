// The language model's answer as the filter asker receives it: parsed as the session parses it,
// checked against the answer schema, decoded and grounded in the question. The input is the
// answer text, then optionally the question. The session's worker threads are left out: they
// cost more than everything checked here, and the session's own tests cover them.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "VellumrixKit/Ask/FilterAnswer.h"
#include "VellumrixKit/Ask/FilterAsker.h"
#include "fuzz/support/FuzzInput.h"
#include "fuzz/support/SampleTable.h"

namespace {

std::vector<std::string> offeredColumns(const vx::RecordTable& table) {
  std::vector<std::string> names;
  for (const auto& column : table.columns())
    if (column.kind != vx::ColumnKind::binary) names.push_back(column.name);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = vx::fuzz::splitInput(data, size, 2);
  const auto question = parts[1].empty() ? std::string_view("rows with text or number above 3") : parts[1];
  const auto& table = vx::fuzz::sampleTable();
  static const auto schema = vx::FilterAnswer::schema(offeredColumns(table));

  const auto parsed = nlohmann::json::parse(parts[0], nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || schema.validate(parsed, "answer")) return 0;
  vx::FilterAnswer answer;
  try {
    answer = parsed.get<vx::FilterAnswer>();
  } catch (const std::exception&) {
    std::abort();  // an answer that fits the schema always decodes
  }
  const auto filter = vx::FilterAsker::filter(answer, question, table);
  if (!filter) return 0;
  if (filter->conditions.empty() || filter->conditions.size() > 4) std::abort();
  if (filter->apply(table, vx::fuzz::sampleRows()).size() > vx::fuzz::sampleRows().size()) std::abort();
  return 0;
}
