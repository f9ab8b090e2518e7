#pragma once
// One request to a model: the session's standing instructions, the prompt, the JSON shape the
// answer must have (none for free text), the answer's token limit and greedy decoding.

#include <cstdint>
#include <optional>
#include <string>

#include "AIKit/AISchema.h"

namespace vx::ai {

struct AIRequest {
  std::string instructions;
  std::string prompt;
  std::optional<AISchema> schema;
  std::int64_t maxTokens = 0;
  bool greedy = false;

  friend bool operator==(const AIRequest&, const AIRequest&) = default;
};

}  // namespace vx::ai
