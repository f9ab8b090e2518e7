/*
 * Builds the program's name and version; a present but empty entry is kept.
 */
#include "UpdateBanner/Engine/ProgramFacts.h"

namespace updateengine {

ProgramFacts programFacts(const sillwork::MainBundle& bundle) {
  return {bundle.displayName.value_or(bundle.name.value_or(bundle.processName)), bundle.shortVersion.value_or("")};
}

}  // namespace updateengine
