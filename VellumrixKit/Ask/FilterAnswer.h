#pragma once
// The model's answer to a question about a table, as decoded from its JSON, before the asker
// checks it against the table and the question. Only decoded, never encoded.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "AIKit/AISchema.h"

namespace vx {

struct FilterAnswer {
  struct Item {
    std::string column;
    std::string op;
    std::string value;
    std::optional<std::string> value2;

    friend bool operator==(const Item&, const Item&) = default;
  };

  // "all" or "any", as the schema offers.
  std::string match;
  std::vector<Item> conditions;

  friend bool operator==(const FilterAnswer&, const FilterAnswer&) = default;

  // The shape the model must answer in, offering only `columnNames` (in column order,
  // repeated names kept) and the eleven operators.
  static ai::AISchema schema(const std::vector<std::string>& columnNames);
};

// Every key is required except "value2", which may also be null.
void from_json(const nlohmann::json& json, FilterAnswer::Item& item);
void from_json(const nlohmann::json& json, FilterAnswer& answer);

}  // namespace vx
