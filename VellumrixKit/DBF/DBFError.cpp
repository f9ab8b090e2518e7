/*
 * Builds the log text once, in the constructor, so that what() only hands out a pointer into the
 * stored string.
 */
#include "VellumrixKit/DBF/DBFError.h"

namespace vx {

// A number passed with another kind is dropped to 0, which keeps two errors of that kind equal.
DBFError::DBFError(Kind kind, std::int64_t fieldNumber)
    : kind_(kind), fieldNumber_(kind == Kind::fieldWithoutType ? fieldNumber : 0) {
  switch (kind) {
    case Kind::fieldWithoutType: message_ = "field " + std::to_string(fieldNumber_) + " has no type"; break;
    case Kind::notDBF: message_ = "not a dBase table"; break;
    case Kind::encrypted: message_ = "the table is encrypted"; break;
    case Kind::noFields: message_ = "the table has no fields"; break;
    case Kind::recordLengthDamaged: message_ = "the record length is damaged"; break;
  }
}

}  // namespace vx
