#pragma once
// The shape of a JSON answer the model must give, and the check of a parsed answer against it.
// Values compare structurally: two schemas built apart from each other are equal when their
// cases and payloads are.

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx::ai {

struct AIField;

class AISchema {
 public:
  struct Range {
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };
  struct Integer {
    std::optional<Range> range;
  };
  struct Choice {
    std::vector<std::string> values;
  };
  struct Array {
    std::shared_ptr<const AISchema> element;  // never null
    std::optional<std::int64_t> maximum;
  };
  struct Object {
    std::vector<AIField> fields;
  };
  struct Optional {
    std::shared_ptr<const AISchema> wrapped;  // never null
  };
  struct String {};
  struct Number {};
  // The case named `bool` in the JSON vocabulary; `bool` is a C++ keyword.
  struct Boolean {};

  using Case = std::variant<Integer, Choice, Array, Object, Optional, String, Number, Boolean>;

  static AISchema integer(std::optional<Range> range = std::nullopt);
  static AISchema choice(std::vector<std::string> values);
  static AISchema array(AISchema element, std::optional<std::int64_t> maximum = std::nullopt);
  static AISchema object(std::vector<AIField> fields);
  static AISchema optional(AISchema wrapped);
  static AISchema string();
  static AISchema number();
  static AISchema boolean();

  const Case& value() const { return value_; }
  bool isOptional() const { return std::holds_alternative<Optional>(value_); }

  // The first thing in `json` that does not fit, as "<path>…: <problem>"; none when it fits.
  std::optional<std::string> validate(const nlohmann::json& json, std::string_view path) const;

  friend bool operator==(const AISchema& a, const AISchema& b);

 private:
  explicit AISchema(Case value);
  Case value_;
};

bool operator==(const AISchema::Integer& a, const AISchema::Integer& b);
bool operator==(const AISchema::Choice& a, const AISchema::Choice& b);
bool operator==(const AISchema::Array& a, const AISchema::Array& b);
bool operator==(const AISchema::Object& a, const AISchema::Object& b);
bool operator==(const AISchema::Optional& a, const AISchema::Optional& b);
inline bool operator==(const AISchema::String&, const AISchema::String&) { return true; }
inline bool operator==(const AISchema::Number&, const AISchema::Number&) { return true; }
inline bool operator==(const AISchema::Boolean&, const AISchema::Boolean&) { return true; }

}  // namespace vx::ai

#include "AIKit/AIField.h"
