/*
 * Turns a stored version number into an engine version, refusing numbers outside the list, and
 * gives each version its English title.
 */
#include "VellumrixKit/Plan/AccessVersion.h"

namespace vx {

std::optional<AccessVersion> accessVersionFromRawValue(std::int64_t raw) {
  // The cast needs enumerators that run from 0 without gaps: with seven of them 6 gives ace17,
  // while 7 and -1 give none.
  if (raw < 0 || raw >= static_cast<std::int64_t>(allAccessVersions.size())) return std::nullopt;
  return static_cast<AccessVersion>(raw);
}

std::string_view title(AccessVersion version) {
  switch (version) {
    case AccessVersion::jet3: return "Access 97 (Jet 3)";
    case AccessVersion::jet4: return "Access 2000–2003 (Jet 4)";
    case AccessVersion::ace12: return "Access 2007 (ACE 12)";
    case AccessVersion::ace14: return "Access 2010 (ACE 14)";
    case AccessVersion::ace15: return "Access 2013 (ACE 15)";
    case AccessVersion::ace16: return "Access 2016 or later (ACE 16)";
    case AccessVersion::ace17: return "Access 2019 or later (ACE 17)";
  }
  return {};
}

}  // namespace vx
