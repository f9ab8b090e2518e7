#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "VellumrixKit/Plan/PlanTask.h"
#include "VellumrixKit/Plan/ProjectPlan.h"

namespace vx {

// Reads Microsoft Project XML into a ProjectPlan. Forgiving: unreadable values take defaults,
// out-of-range ones are clamped, tasks without a usable UID are dropped and counted, and a file
// that breaks off after a task keeps what was read with the line where it stopped.
class ProjectXMLReader {
 public:
  // The namespace the root's xmlns must hold; recognition looks for the same text.
  static constexpr std::string_view projectNamespace = "http://schemas.microsoft.com/project";

  class Failure : public std::exception {
   public:
    enum class Kind { malformed, notProjectXML };

    static Failure malformed(std::int64_t line) { return Failure(Kind::malformed, line); }
    static Failure notProjectXML() { return Failure(Kind::notProjectXML, 0); }

    Kind kind() const { return kind_; }
    // Where the parser stopped; meaningful for malformed only.
    std::int64_t line() const { return line_; }
    const char* what() const noexcept override { return message_.c_str(); }

    friend bool operator==(const Failure& a, const Failure& b) { return a.kind_ == b.kind_ && a.line_ == b.line_; }

   private:
    Failure(Kind kind, std::int64_t line);
    Kind kind_;
    std::int64_t line_;
    std::string message_;
  };

  // One task element as read, with its IsNull flag.
  struct Row {
    PlanTask task;
    bool isNull = false;
  };

  // fallbackName names the plan when the file names nothing (the file name without extension).
  // Throws Failure. Never opens another file or URL.
  static ProjectPlan read(std::string_view bytes, std::string_view fallbackName);

  // Whole minutes of a duration such as PT8H0M0S, P2D or P1W; none when malformed.
  static std::optional<std::int64_t> minutesFromDuration(std::string_view text);

  class Delegate;
};

}  // namespace vx
