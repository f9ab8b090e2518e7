/*
 * Builds the one shared reader on the first call; its folder question passes an error_code, so a
 * failed lookup gives false instead of throwing.
 */
#include "VellumrixKit/DBF/FileReader.h"

#include "VellumrixKit/DBF/FileReading.h"

namespace vx {

const FileReader& FileReader::system() {
  static const FileReader reader{FileReading::read, FileReading::readPrefix, [](const std::filesystem::path& path) {
                                   std::error_code error;
                                   return std::filesystem::is_directory(path, error);
                                 }};
  return reader;
}

}  // namespace vx
