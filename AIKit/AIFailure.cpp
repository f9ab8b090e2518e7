/*
 * Turns whatever exception is in flight into one AIFailure and converts failure kinds to and from
 * their names. A stored exception is rethrown and then takes the same path as one being handled:
 * known types map directly, and the rest are sorted by description and then by type name. The JSON
 * functions go through the same name table.
 */
#include "AIKit/AIFailure.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <typeinfo>

#include "AIKit/RawValues.h"
#include "AIKit/TaskCancelled.h"
#include "TextKit/Text.h"

namespace vx::ai {
namespace {

// In the order of the enumerators. These strings are also the JSON form, so renaming one makes
// JSON written earlier unreadable.
constexpr std::array<std::string_view, 10> names{"refusal",  "guardrail", "context", "rateLimited", "unavailable",
                                                 "language", "decoding",  "timeout", "cancelled",   "error"};

constexpr std::size_t descriptionLimit = 200;

std::string demangled(const std::type_info* type) {
  if (!type) return "unknown";
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free. When it fails, the raw type
  // name is returned.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

AIFailure classify(const std::type_info* type, std::string_view description) {
  std::string message(text::characterPrefix(description, descriptionLimit));
  // The description decides before the type name does, so a parsing error whose text starts with
  // "concurrentRequests" is rateLimited.
  if (message.starts_with("assetsUnavailable")) return {AIFailure::Kind::unavailable, message};
  if (message.starts_with("concurrentRequests")) return {AIFailure::Kind::rateLimited, message};
  std::string typeName = demangled(type);
  if (typeName.find("ParsingError") != std::string::npos) return {AIFailure::Kind::decoding, message};
  return {AIFailure::Kind::error, typeName + ": " + message};
}

}  // namespace

AIFailure AIFailure::fromCurrentException() {
  try {
    // Rethrowing lets the clauses below sort by type. AIFailure must be caught before
    // std::exception, its base, or its kind would be lost.
    throw;
  } catch (const AIFailure& failure) {
    return failure;
  } catch (const TaskCancelled&) {
    return {Kind::cancelled, ""};
  } catch (const std::exception& error) {
    // The dynamic type, not std::exception, names the error.
    return classify(&typeid(error), text::decodeUTF8(error.what()));
  } catch (...) {
    return classify(abi::__cxa_current_exception_type(), "");
  }
}

AIFailure AIFailure::from(std::exception_ptr error) {
  if (!error) return {Kind::error, ""};
  try {
    std::rethrow_exception(error);
  } catch (...) {
    return fromCurrentException();
  }
}

std::string_view rawValue(AIFailure::Kind kind) { return detail::rawValueIn(names, kind); }

std::optional<AIFailure::Kind> failureKindFromRawValue(std::string_view raw) {
  return detail::caseNamed<AIFailure::Kind>(names, raw);
}

bool isTransient(AIFailure::Kind kind) {
  return kind == AIFailure::Kind::rateLimited || kind == AIFailure::Kind::timeout ||
         kind == AIFailure::Kind::unavailable;
}

void to_json(nlohmann::json& json, AIFailure::Kind kind) { json = std::string(rawValue(kind)); }

void from_json(const nlohmann::json& json, AIFailure::Kind& kind) {
  // get_ref throws nlohmann's type_error when the JSON is not a string.
  auto parsed = failureKindFromRawValue(json.get_ref<const std::string&>());
  if (!parsed) throw nlohmann::json::out_of_range::create(403, "not a failure kind", &json);
  kind = *parsed;
}

}  // namespace vx::ai
