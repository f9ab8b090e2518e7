/*
 * Describes the JSON a model must answer with and decodes it into a FilterAnswer. The schema and
 * the decoders name the same keys, so a key changed in one must change in the other. Decoding
 * checks shape only; whether a column or operator exists is settled later.
 */
#include "VellumrixKit/Ask/FilterAnswer.h"

#include <nlohmann/json.hpp>

#include "VellumrixKit/Query/RecordFilter.h"

namespace vx {

namespace {
// The most conditions one answer may hold.
constexpr std::int64_t maximumConditions = 4;
}  // namespace

ai::AISchema FilterAnswer::schema(const std::vector<std::string>& columnNames) {
  using ai::AIField;
  using ai::AISchema;
  std::vector<std::string> ops;
  // Taken from RecordFilter's own list, so a new operator is offered without a change here.
  for (RecordFilter::Op op : RecordFilter::allOps) ops.emplace_back(RecordFilter::rawValue(op));
  AISchema condition = AISchema::object({
      AIField("column", AISchema::choice(columnNames)),
      AIField("op", AISchema::choice(std::move(ops))),
      AIField("value", AISchema::string(), "empty for isEmpty and isNotEmpty"),
      AIField("value2", AISchema::optional(AISchema::string()), "only for between: the upper end"),
  });
  return AISchema::object({
      AIField("conditions", AISchema::array(std::move(condition), maximumConditions)),
      AIField("match", AISchema::choice({"all", "any"}), "all: every condition must hold; any: at least one"),
  });
}

// at() throws when a key is missing, so an incomplete item fails the whole decoding.
void from_json(const nlohmann::json& json, FilterAnswer::Item& item) {
  json.at("column").get_to(item.column);
  json.at("op").get_to(item.op);
  json.at("value").get_to(item.value);
  // The item may already hold a value, which an absent or null key must not leave behind.
  item.value2.reset();
  if (auto found = json.find("value2"); found != json.end() && !found->is_null())
    item.value2 = found->get<std::string>();
}

void from_json(const nlohmann::json& json, FilterAnswer& answer) {
  json.at("match").get_to(answer.match);
  json.at("conditions").get_to(answer.conditions);
}

}  // namespace vx
