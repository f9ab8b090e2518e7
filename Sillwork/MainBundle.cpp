/*
 * Holds the one bundle of the process, which starts as the facts of the bare executable and is
 * replaced whole by `setMain`.
 */
#include "Sillwork/MainBundle.h"

#include <errno.h>

#include <system_error>

namespace sillwork {
namespace {

std::filesystem::path executablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  // The invocation name may have no folder part, and `path` is then empty.
  if (error) return std::filesystem::path(program_invocation_name);
  return path;
}

// Built on first use. `setMain` assigns into the same object, so references handed out by `main()`
// stay valid and show the new values.
MainBundle& storedBundle() {
  static MainBundle bundle = MainBundle::host();
  return bundle;
}

}  // namespace

bool MainBundle::isApplicationBundle() const { return path.native().ends_with(".app"); }

MainBundle MainBundle::host() {
  const auto executable = executablePath();
  MainBundle bundle;
  bundle.path = executable.parent_path();
  bundle.processName = executable.filename().native();
  return bundle;
}

const MainBundle& MainBundle::main() { return storedBundle(); }

void MainBundle::setMain(MainBundle bundle) { storedBundle() = std::move(bundle); }

}  // namespace sillwork
