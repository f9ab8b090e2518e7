#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace vx {

// A table whose content cannot be read. A file that cannot be read at all is a FileReadError.
class DBFError : public std::exception {
 public:
  enum class Kind { fieldWithoutType, notDBF, encrypted, noFields, recordLengthDamaged };

  explicit DBFError(Kind kind, std::int64_t fieldNumber = 0);
  static DBFError fieldWithoutType(std::int64_t fieldNumber) { return DBFError(Kind::fieldWithoutType, fieldNumber); }
  static DBFError notDBF() { return DBFError(Kind::notDBF); }
  static DBFError encrypted() { return DBFError(Kind::encrypted); }
  static DBFError noFields() { return DBFError(Kind::noFields); }
  static DBFError recordLengthDamaged() { return DBFError(Kind::recordLengthDamaged); }

  Kind kind() const { return kind_; }
  // The 1-based number of the field, for fieldWithoutType; 0 otherwise.
  std::int64_t fieldNumber() const { return fieldNumber_; }
  // For logs only; the application words the error itself.
  const char* what() const noexcept override { return message_.c_str(); }

  friend bool operator==(const DBFError& a, const DBFError& b) {
    return a.kind_ == b.kind_ && a.fieldNumber_ == b.fieldNumber_;
  }

 private:
  Kind kind_;
  std::int64_t fieldNumber_;
  std::string message_;
};

}  // namespace vx
