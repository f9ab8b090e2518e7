/*
 * Gathers a table file and the companion files beside it, then hands their raw contents to
 * DBFTable. The header is parsed first, so a file that is no table fails before the search for
 * companions starts. Failing to read the table itself throws, whereas a FileReadError on a memo or
 * .cpg file is absorbed, with a note in the memo's case.
 */
#include "VellumrixKit/DBF/DBFLoader.h"

#include <algorithm>
#include <array>

#include "TextKit/Text.h"
#include "VellumrixKit/DBF/FileReadError.h"
#include "VellumrixKit/DBF/FileReading.h"

namespace vx::DBFLoader {
namespace {

// Only a short .cpg file is a code page name; a longer one is something else.
constexpr std::size_t cpgSizeLimit = 200;

struct MemoSearch {
  std::optional<FileBytes> bytes;
  std::optional<MemoFile::Style> style;
  std::optional<DBFNote> note;
};

MemoSearch findMemo(const DBFHeader& header, const std::filesystem::path& folder, const std::string& base,
                    const FileReader& reader) {
  // The flavor's own extension goes first and the others follow as a fallback: fpt, then dbt and
  // smt for FoxPro.
  std::vector<std::string_view> extensions = {header.memoExtension()};
  for (std::string_view e : {"dbt", "fpt", "smt"}) {
    if (e != header.memoExtension()) extensions.push_back(e);
  }
  MemoSearch search;
  for (std::string_view extension : extensions) {
    for (const auto& name : FileReading::companionNames(base, extension)) {
      try {
        search.bytes = reader.read(folder / name);
        // The style follows the extension that was actually found, not the one the flavor prefers.
        search.style = MemoFile::styleOfExtension(extension);
        return search;
      } catch (const FileReadError& e) {
        // A refused file may become readable once the user grants its folder; say so.
        if (e.isPermissionDenied()) search.note = DBFNote::memoNeedsAccess(name);
      }
    }
  }
  // A refusal outranks absence, so memoMissing is set only if no candidate was refused, and it
  // names the preferred extension.
  if (!search.note) {
    search.note = DBFNote::memoMissing(base + "." + FileReading::upperCased(header.memoExtension()));
  }
  return search;
}

std::optional<std::string> findCPGText(const std::filesystem::path& folder, const std::string& base,
                                       const FileReader& reader) {
  for (const auto& name : FileReading::companionNames(base, "cpg")) {
    try {
      std::string bytes = reader.readPrefix(folder / name, cpgSizeLimit);
      // A full 200 bytes means the file may go on, so it is passed over and the next name is
      // tried.
      if (bytes.size() < cpgSizeLimit) return text::decodeUTF8(bytes);
    } catch (const FileReadError&) {
      // Passed over like a missing file.
    }
  }
  return std::nullopt;
}

}  // namespace

DBFTable load(const std::filesystem::path& table, std::optional<std::int64_t> codePage,
              const std::optional<std::filesystem::path>& folder, const FileReader& reader) {
  FileBytes data = reader.read(table);
  // This header serves only to decide about the memo search, which does not look at field names,
  // so the fixed 1252 has no effect on it. The caller's codePage goes to DBFTable.
  DBFHeader header = DBFHeader::parse(data.view(), 1252);
  std::filesystem::path companions = folder ? *folder : table.parent_path();
  // A bare file name has an empty parent path, which stands for the current folder.
  if (companions.empty()) companions = ".";
  std::string base = table.stem().string();

  MemoSearch memo;
  // Either sign is enough, the header's memo mark or a memo field. With neither, no search runs
  // and no missing-memo note appears.
  if (header.hasMemoFile || header.hasMemoFields()) memo = findMemo(header, companions, base, reader);
  std::optional<std::string> cpgText = findCPGText(companions, base, reader);
  return DBFTable(std::move(data), std::move(memo.bytes), memo.style, std::move(memo.note), std::move(cpgText),
                  codePage);
}

}  // namespace vx::DBFLoader
