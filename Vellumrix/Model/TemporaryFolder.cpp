/*
 * Makes a uniquely named folder on construction and removes it with its contents on destruction.
 */
#include "Vellumrix/Model/TemporaryFolder.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vx {

TemporaryFolder::TemporaryFolder() {
  std::filesystem::path base = std::filesystem::absolute(std::filesystem::temp_directory_path());
  std::string pattern = (base / "Vellumrix-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::filesystem::filesystem_error("mkdtemp", base, std::error_code(errno, std::generic_category()));
  }
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // With an error code, a failed removal cannot throw from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vx
