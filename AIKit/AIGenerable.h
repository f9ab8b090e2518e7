#pragma once
// An answer type that carries its own schema: `static AISchema schema()` and a from_json
// that nlohmann-json finds, so `AISession::generate<T>(prompt, maxTokens)` can ask for it.

#include <concepts>
#include <nlohmann/json.hpp>

#include "AIKit/AISchema.h"

namespace vx::ai {

template <typename T>
concept AIGenerable = requires(const nlohmann::json& json) {
  { T::schema() } -> std::convertible_to<AISchema>;
  { json.get<T>() } -> std::same_as<T>;
};

}  // namespace vx::ai
