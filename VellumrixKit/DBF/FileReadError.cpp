/*
 * Joins a system error number and its path in one exception, with the path in the message too.
 */
#include "VellumrixKit/DBF/FileReadError.h"

#include <cerrno>

namespace vx {

// The base is built before path_, so path.string() still reads the path before it is moved.
FileReadError::FileReadError(int errorNumber, std::filesystem::path path)
    : std::system_error(errorNumber, std::generic_category(), path.string()), path_(std::move(path)) {}

bool FileReadError::isPermissionDenied() const { return errorNumber() == EACCES || errorNumber() == EPERM; }

FileChangedError::FileChangedError(std::filesystem::path path) : FileReadError(ESTALE, std::move(path)) {}

}  // namespace vx
