#include "VellumrixKit/DBF/FileReader.h"

#include "VellumrixKit/DBF/FileReading.h"

namespace vx {

const FileReader& FileReader::system() {
  static const FileReader reader{FileReading::read, FileReading::readPrefix};
  return reader;
}

}  // namespace vx
