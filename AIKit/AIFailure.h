#pragma once
// The one error of the language-model layer: every blocking operation here throws only this.
// The message is for diagnosis; the application words each kind itself.

#include <array>
#include <exception>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vx::ai {

struct AIFailure : std::exception {
  enum class Kind {
    refusal,
    guardrail,
    context,
    rateLimited,
    unavailable,
    language,
    decoding,
    timeout,
    cancelled,
    error
  };

  Kind kind = Kind::error;
  std::string message;

  AIFailure() = default;
  AIFailure(Kind kind, std::string message) : kind(kind), message(std::move(message)) {}

  // Maps any error to a failure: an AIFailure stays as it is, TaskCancelled becomes
  // `cancelled`, and other errors are classified by their description and type name.
  static AIFailure from(std::exception_ptr error);
  // `from` for the exception being handled; call only inside a catch block.
  static AIFailure fromCurrentException();

  const char* what() const noexcept override { return message.c_str(); }
  friend bool operator==(const AIFailure& a, const AIFailure& b) { return a.kind == b.kind && a.message == b.message; }
};

inline constexpr std::array<AIFailure::Kind, 10> allFailureKinds{
    AIFailure::Kind::refusal,     AIFailure::Kind::guardrail, AIFailure::Kind::context,  AIFailure::Kind::rateLimited,
    AIFailure::Kind::unavailable, AIFailure::Kind::language,  AIFailure::Kind::decoding, AIFailure::Kind::timeout,
    AIFailure::Kind::cancelled,   AIFailure::Kind::error};

std::string_view rawValue(AIFailure::Kind kind);
std::optional<AIFailure::Kind> failureKindFromRawValue(std::string_view raw);
// Asking again later may succeed.
bool isTransient(AIFailure::Kind kind);

void to_json(nlohmann::json& json, AIFailure::Kind kind);
void from_json(const nlohmann::json& json, AIFailure::Kind& kind);

}  // namespace vx::ai
