#pragma once
// The program's own facts, from its build settings: what the menus, the About panel and the
// update machinery read through sillwork::MainBundle.

#include <string>

#include "Sillwork/MainBundle.h"
#include "Vellumrix/Views/HelpView.h"

namespace vx::shell {

// Named "Vellumrix", at the build's version, with English texts of its own (so the menu module
// follows the program's language, English, whatever the user's).
sillwork::MainBundle programBundle();

// The support address alone, from the build's mail link: "mailto:help@x.org?subject=Hi" gives
// "help@x.org".
std::string supportMailAddress(std::string mailURL);

// The help window's support links from the build's addresses; the mail link asks for the
// subject "Vellumrix support" unless the build's link has a query of its own.
views::HelpLinks helpLinks(std::string productPageURL, std::string supportMailURL);

}  // namespace vx::shell
