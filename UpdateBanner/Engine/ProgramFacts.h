#pragma once
// The running program's name and version as the engine's texts and its comparison use them.

#include <string>

#include "Sillwork/MainBundle.h"

namespace updateengine {

struct ProgramFacts {
  std::string name;     // the display name, else the name, else the process name
  std::string version;  // the short version, else empty

  bool operator==(const ProgramFacts&) const = default;
};

ProgramFacts programFacts(const sillwork::MainBundle& bundle = sillwork::MainBundle::main());

}  // namespace updateengine
