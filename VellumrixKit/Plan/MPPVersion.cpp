#include "VellumrixKit/Plan/MPPVersion.h"

#include <string>
#include <vector>

#include "VellumrixKit/DBF/ByteOrder.h"
#include "VellumrixKit/Plan/CaseNames.h"
#include "VellumrixKit/Plan/Signatures.h"

namespace vx {
namespace {

// In case order.
constexpr std::array<CaseNames, 4> names = {{
    {"   18", "Project 98"},
    {"   19", "Project 2000–2003"},
    {"   112", "Project 2007"},
    {"   114", "Project 2010 or later"},
}};

constexpr std::size_t scanLimit = 32 * 1024 * 1024;
constexpr std::size_t firstEntry = 512;
constexpr std::size_t entrySize = 128;

// The storage name as the directory holds it: UTF-16 little-endian.
std::string utf16Key(std::string_view ascii) {
  std::string key;
  for (char c : ascii) {
    key.push_back(c);
    key.push_back('\0');
  }
  return key;
}

}  // namespace

std::string_view rawValue(MPPVersion version) { return names[static_cast<std::size_t>(version)].raw; }

std::optional<MPPVersion> mppVersionFromRawValue(std::string_view raw) {
  return caseWithRawValue<MPPVersion>(names, raw);
}

std::string_view title(MPPVersion version) { return names[static_cast<std::size_t>(version)].title; }

std::optional<MPPVersion> detectMPPVersion(std::string_view bytes) {
  bytes = bytes.substr(0, scanLimit);
  if (bytes.size() < 640 || !bytes.starts_with(signatures::compoundFile)) return std::nullopt;
  struct Key {
    std::string name;
    MPPVersion version;
  };
  std::vector<Key> keys;
  for (MPPVersion version : allMPPVersions) keys.push_back({utf16Key(rawValue(version)), version});
  // Project 98 itself keeps its data in "   1"; "   18" has not been seen in a real plan.
  keys.push_back({utf16Key("   1"), MPPVersion::mpp8});

  // Directory entries are taken in file order from the first directory sector on; the sector
  // chains are not followed, which finds the version storage in every plan seen so far. A plan
  // saved again by a later version keeps its old storage beside the new one: the newest wins.
  std::optional<MPPVersion> newest;
  for (std::size_t slot = firstEntry; slot == firstEntry || slot + entrySize <= bytes.size(); slot += entrySize) {
    std::string_view entry = bytes.substr(slot, entrySize);
    if (entry.size() < entrySize || bytes::u8(entry, 66) != 1) continue;
    std::size_t nameLength = bytes::le16(entry, 64);
    if (nameLength < 4 || nameLength > 64) continue;
    std::string_view name = entry.substr(0, nameLength - 2);
    for (const Key& key : keys) {
      if (name == key.name && (!newest || *newest < key.version)) newest = key.version;
    }
    if (newest == allMPPVersions.back()) break;
  }
  return newest;
}

}  // namespace vx
