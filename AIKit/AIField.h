#pragma once
// One named field of an object schema; the description is a hint for the model.

#include <optional>
#include <string>

#include "AIKit/AISchema.h"

namespace vx::ai {

struct AIField {
  std::string name;
  std::optional<std::string> description;
  AISchema schema;

  AIField(std::string name, AISchema schema, std::optional<std::string> description = std::nullopt)
      : name(std::move(name)), description(std::move(description)), schema(std::move(schema)) {}

  friend bool operator==(const AIField&, const AIField&) = default;
};

}  // namespace vx::ai
