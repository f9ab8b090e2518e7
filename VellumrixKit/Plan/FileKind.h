#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "VellumrixKit/DBF/DBFFlavor.h"
#include "VellumrixKit/DBF/FileReader.h"
#include "VellumrixKit/Plan/AccessVersion.h"
#include "VellumrixKit/Plan/OtherFormat.h"

namespace vx {

// What a file is, decided from at most its first 4096 bytes, its size and its extension.
class FileKind {
 public:
  enum class Kind : std::uint8_t {
    dbf,
    projectXML,
    projectMPX,
    access,
    projectMPP,
    mediaCenterWTV,
    mediaCenterDVRMS,
    other,
    unknown,
  };
  enum class Family : std::uint8_t { database, project, media, document, unknown };
  enum class Support : std::uint8_t { opensNow, recognised, notPlanned };

  static constexpr std::size_t headLength = 4096;

  static FileKind dbf(DBFFlavor flavor);
  // No version when the header's version byte is above 6.
  static FileKind access(std::optional<AccessVersion> version);
  static FileKind other(OtherFormat format);
  static FileKind of(Kind kind);  // a kind without payload

  // From the first bytes of a file, its extension in any case and its size. The signatures look
  // at the first 4096 bytes only; a dBase header longer than that is read from whatever longer
  // prefix the caller hands over. Never fails and never reads past the bytes given.
  static FileKind detect(std::string_view bytes, std::string_view extension, std::int64_t size);
  // Reads at most the first 4096 bytes of a regular file through reader, never changing it.
  // Throws FileReadError when the file cannot be opened or read.
  static FileKind detect(const std::filesystem::path& path, const FileReader& reader = FileReader::system());

  Kind kind() const { return kind_; }
  // Payloads; each is meaningful only for its own kind.
  DBFFlavor flavor() const { return flavor_; }
  std::optional<AccessVersion> accessVersion() const { return accessVersion_; }
  OtherFormat otherFormat() const { return otherFormat_; }

  Family family() const;
  Support support() const;
  // English display title ("dBase III table", "Microsoft Access 2000–2003 (Jet 4)", "Unknown file").
  std::string title() const;

  friend bool operator==(const FileKind& a, const FileKind& b);

 private:
  explicit FileKind(Kind kind) : kind_(kind) {}

  Kind kind_;
  DBFFlavor flavor_ = DBFFlavor::dBase3;
  std::optional<AccessVersion> accessVersion_;
  OtherFormat otherFormat_ = OtherFormat::compoundFile;
};

// The case name as text ("database", …).
std::string_view rawValue(FileKind::Family family);
std::optional<FileKind::Family> fileKindFamilyFromRawValue(std::string_view raw);

}  // namespace vx

template <>
struct std::hash<vx::FileKind> {
  std::size_t operator()(const vx::FileKind& kind) const noexcept;
};
