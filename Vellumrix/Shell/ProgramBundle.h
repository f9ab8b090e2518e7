#pragma once
// The program's own facts, from its build settings: what the menus, the About panel and the
// update machinery read through sillwork::MainBundle.

#include <string>

#include "Sillwork/MainBundle.h"

namespace vx::shell {

// Named "Vellumrix", at the build's version, with English texts of its own (so the menu module
// follows the program's language, English, whatever the user's).
sillwork::MainBundle programBundle();

// The support address alone, from the build's mail link: "mailto:help@x.org?subject=Hi" gives
// "help@x.org".
std::string supportMailAddress(std::string mailURL);

}  // namespace vx::shell
