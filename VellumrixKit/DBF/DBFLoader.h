#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "VellumrixKit/DBF/DBFTable.h"
#include "VellumrixKit/DBF/FileReader.h"

namespace vx::DBFLoader {

// Opens a table with its memo and .cpg files, looked for in folder when given, else beside the
// table. codePage is the user's choice. Throws the table file's FileReadError unchanged, or a
// DBFError; a companion that cannot be read never fails the load.
DBFTable load(const std::filesystem::path& table, std::optional<std::int64_t> codePage = std::nullopt,
              const std::optional<std::filesystem::path>& folder = std::nullopt,
              const FileReader& reader = FileReader::system());

}  // namespace vx::DBFLoader
