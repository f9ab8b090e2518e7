/*
 * Builds schema values and checks parsed JSON against them. Validation visits the stored case with
 * a Validator, which calls validate again for list elements, object fields and wrapped optionals,
 * lengthening the path on the way down. The first problem found travels back up unchanged, so a
 * report names the exact spot, as in "answer.items[2]: not text". Equality follows the same
 * nesting and compares what the shared pointers point to, not the pointers.
 */
#include "AIKit/AISchema.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "TextKit/Text.h"

namespace vx::ai {
namespace {

using json = nlohmann::json;

constexpr std::size_t choiceQuoteLimit = 40;

// With a null on either side only two nulls are equal; otherwise the schemas are compared in
// depth.
bool pointeesEqual(const std::shared_ptr<const AISchema>& a, const std::shared_ptr<const AISchema>& b) {
  if (!a || !b) return a == b;
  return *a == *b;
}

std::string decimal(std::uint64_t n) {
  std::string s;
  // The body runs before the test so that 0 gives "0" and not an empty text.
  do {
    s.insert(s.begin(), static_cast<char>('0' + n % 10));
    n /= 10;
  } while (n);
  return s;
}

std::string signedDecimal(std::int64_t n) {
  if (n >= 0) return decimal(static_cast<std::uint64_t>(n));
  // Negating in unsigned arithmetic keeps the lowest value defined: -2^63 has no positive signed
  // counterpart, but 0 - 2^63 wraps to 2^63 as an unsigned number.
  return "-" + decimal(static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(n));
}

// A whole JSON number (or a boolean, which passes as 0 or 1): its value as a signed 64-bit
// integer when it has one, and its plain decimal text for problem reports.
struct WholeNumber {
  std::optional<std::int64_t> value;
  std::string text;
};

// Returns nothing when the JSON is not a whole number. A whole number too large for 64 signed bits
// still comes back, with its text but no value, so it can pass an integer schema without a range.
std::optional<WholeNumber> wholeNumber(const json& v) {
  switch (v.type()) {
    case json::value_t::boolean: {
      std::int64_t n = v.get<bool>() ? 1 : 0;
      return WholeNumber{n, signedDecimal(n)};
    }
    case json::value_t::number_integer: {
      auto n = v.get<std::int64_t>();
      return WholeNumber{n, signedDecimal(n)};
    }
    case json::value_t::number_unsigned: {
      auto n = v.get<std::uint64_t>();
      if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return WholeNumber{static_cast<std::int64_t>(n), decimal(n)};
      return WholeNumber{std::nullopt, decimal(n)};
    }
    case json::value_t::number_float: {
      double d = v.get<double>();
      // 3.0 counts as whole and 3.5 does not. Infinity equals its own truncation, so it needs the
      // separate finite test.
      if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
      // 2^63 is the first double beyond the signed 64-bit range.
      if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        auto n = static_cast<std::int64_t>(d);
        return WholeNumber{n, signedDecimal(n)};
      }
      return WholeNumber{std::nullopt, text::formatFixed(d, 0)};
    }
    default: return std::nullopt;
  }
}

// One check of one JSON value, with an overload for each schema case. It holds references only, so
// the value and the path must outlive the visit.
struct Validator {
  const json& v;
  const std::string& path;

  std::optional<std::string> problem(std::string_view what) const { return path + ": " + std::string(what); }

  std::optional<std::string> operator()(const AISchema::String&) const {
    if (!v.is_string()) return problem("not text");
    return std::nullopt;
  }

  std::optional<std::string> operator()(const AISchema::Choice& choice) const {
    if (!v.is_string()) return problem("not text");
    const auto& s = v.get_ref<const std::string&>();
    // The match is exact, including case and spaces; an empty list of choices rejects every text.
    for (const auto& allowed : choice.values)
      if (allowed == s) return std::nullopt;
    return path + ": “" + std::string(text::characterPrefix(s, choiceQuoteLimit)) + "” isn't one of the choices";
  }

  std::optional<std::string> operator()(const AISchema::Number&) const {
    if (!v.is_number() && !v.is_boolean()) return problem("not a number");
    return std::nullopt;
  }

  std::optional<std::string> operator()(const AISchema::Boolean&) const {
    if (!v.is_boolean()) return problem("not true/false");
    return std::nullopt;
  }

  std::optional<std::string> operator()(const AISchema::Integer& integer) const {
    auto whole = wholeNumber(v);
    if (!whole) return problem("not a whole number");
    if (!integer.range) return std::nullopt;
    const auto& r = *integer.range;
    // A number without a 64-bit value lies beyond any range that can be written, so it fails here.
    // With a range of 1 to 5, the value 10 gives "answer: 10 is outside 1...5".
    if (whole->value && *whole->value >= r.lowest && *whole->value <= r.highest) return std::nullopt;
    return problem(whole->text + " is outside " + signedDecimal(r.lowest) + "..." + signedDecimal(r.highest));
  }

  std::optional<std::string> operator()(const AISchema::Array& array) const {
    if (!v.is_array()) return problem("not a list");
    auto count = static_cast<std::int64_t>(v.size());
    // The length is checked before the elements, so an overlong list is reported as such even when
    // an element is wrong too.
    if (array.maximum && count > *array.maximum)
      return problem(signedDecimal(count) + " items, at most " + signedDecimal(*array.maximum));
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (auto p = array.element->validate(v[i], path + "[" + decimal(static_cast<std::uint64_t>(i)) + "]")) return p;
    }
    return std::nullopt;
  }

  std::optional<std::string> operator()(const AISchema::Object& object) const {
    if (!v.is_object()) return problem("not an object");
    // Fields are checked in schema order, which decides the problem reported first. Members of the
    // JSON that the schema doesn't name are ignored.
    for (const auto& field : object.fields) {
      std::string fieldPath = path + "." + field.name;
      auto it = v.find(field.name);
      if (it == v.end()) {
        // An optional field may be left out altogether; one present as null is accepted by the
        // Optional overload instead.
        if (field.schema.isOptional()) continue;
        return fieldPath + ": missing";
      }
      if (auto p = field.schema.validate(*it, fieldPath)) return p;
    }
    return std::nullopt;
  }

  std::optional<std::string> operator()(const AISchema::Optional& optional) const {
    if (v.is_null()) return std::nullopt;
    // The path stays the same, because an optional adds no level to the JSON.
    return optional.wrapped->validate(v, path);
  }
};

}  // namespace

AISchema::AISchema(Case value) : value_(std::move(value)) {}

AISchema AISchema::integer(std::optional<Range> range) { return AISchema(Integer{range}); }
AISchema AISchema::choice(std::vector<std::string> values) { return AISchema(Choice{std::move(values)}); }
AISchema AISchema::array(AISchema element, std::optional<std::int64_t> maximum) {
  // The element moves into shared immutable storage, so copies of the schema share it and the
  // pointer is never null.
  return AISchema(Array{std::make_shared<const AISchema>(std::move(element)), maximum});
}
AISchema AISchema::object(std::vector<AIField> fields) { return AISchema(Object{std::move(fields)}); }
AISchema AISchema::optional(AISchema wrapped) {
  return AISchema(Optional{std::make_shared<const AISchema>(std::move(wrapped))});
}
AISchema AISchema::string() { return AISchema(String{}); }
AISchema AISchema::number() { return AISchema(Number{}); }
AISchema AISchema::boolean() { return AISchema(Boolean{}); }

std::optional<std::string> AISchema::validate(const nlohmann::json& json, std::string_view path) const {
  // The Validator keeps a reference to a std::string, so this copy has to live until the visit
  // returns.
  const std::string p(path);
  return std::visit(Validator{json, p}, value_);
}

bool operator==(const AISchema& a, const AISchema& b) { return a.value_ == b.value_; }

bool operator==(const AISchema::Integer& a, const AISchema::Integer& b) { return a.range == b.range; }
bool operator==(const AISchema::Choice& a, const AISchema::Choice& b) { return a.values == b.values; }
bool operator==(const AISchema::Array& a, const AISchema::Array& b) {
  return a.maximum == b.maximum && pointeesEqual(a.element, b.element);
}
bool operator==(const AISchema::Object& a, const AISchema::Object& b) { return a.fields == b.fields; }
bool operator==(const AISchema::Optional& a, const AISchema::Optional& b) {
  return pointeesEqual(a.wrapped, b.wrapped);
}

}  // namespace vx::ai
