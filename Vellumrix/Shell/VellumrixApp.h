#pragma once
// The program: sets the user's locales, elects one running instance per user (a later launch
// hands its files over and exits), then runs the windows until Quit, the last window closed,
// SIGINT or SIGTERM.

#include <filesystem>
#include <vector>

namespace vx::shell {

class VellumrixApp {
 public:
  // The program's entry point. Every argument is a file or folder to open: there are no options.
  static int run(int argc, char** argv);
};

// The C and ICU locales from the user's environment.
void useUserLocales();

// The arguments as absolute paths, kept as bytes.
std::vector<std::filesystem::path> argumentPaths(int argc, const char* const* argv);

}  // namespace vx::shell
