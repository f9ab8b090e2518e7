/*
 * Decides what a file is from its first bytes, its extension and its size, and describes the
 * result by family, level of support and title. The path overload reads the head and hands it to
 * the byte overload, which tries binary signatures, then text heads, then a dBase header, and
 * returns at the first match. Where several formats share a signature, the extension chooses
 * between them. A result carries at most one payload that counts, and equality and hashing both
 * look at the kind and that payload alone.
 */
#include "VellumrixKit/Plan/FileKind.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <initializer_list>

#include "TextKit/Text.h"
#include "VellumrixKit/DBF/ByteOrder.h"
#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/DBFHeader.h"
#include "VellumrixKit/Plan/ProjectXMLReader.h"
#include "VellumrixKit/Plan/Signatures.h"
#include "VellumrixKit/Plan/UTF16Text.h"

namespace vx {
namespace {

using namespace std::string_view_literals;

// The sv suffix keeps the zero bytes. As a plain C string this would end at its first byte, and
// starts_with() on an empty prefix matches every file.
constexpr std::string_view accessSignature = "\x00\x01\x00\x00"sv;
constexpr std::string_view wtvSignature = "\xB7\xD8\x00\x20\x37\x49\xDA\x11\xA6\x4E\x00\x07\xE9\x5E\xAD\x8D"sv;
constexpr std::string_view wordPerfectSignature = "\xFF\x57\x50\x43"sv;
constexpr std::string_view outlookSignature = "!BDN"sv;
// In bytes, and even, so that a full window of UTF-16 text holds whole 16-bit units (2000 of
// them).
constexpr std::size_t textHeadLength = 4000;

bool isOneOf(std::string_view e, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), e) != list.end();
}

std::string lowercased(std::string_view s) {
  bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string out;
  if (ascii) {
    for (char c : s) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return out;
  }
  // Full lower-casing, so that a Kelvin sign in an extension still reads as k.
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

// The signature is common to the whole container format, so the extension alone decides here; an
// extension not listed still gives the general compoundFile.
FileKind compoundFileKind(std::string_view e) {
  if (isOneOf(e, {"mpp", "mpt"})) return FileKind::of(FileKind::Kind::projectMPP);
  if (isOneOf(e, {"xls", "xlt"})) return FileKind::other(OtherFormat::excel97);
  if (isOneOf(e, {"doc", "dot"})) return FileKind::other(OtherFormat::word97);
  if (isOneOf(e, {"ppt", "pps", "pot"})) return FileKind::other(OtherFormat::powerPoint97);
  if (isOneOf(e, {"vsd", "vss", "vst"})) return FileKind::other(OtherFormat::visio);
  if (e == "pub") return FileKind::other(OtherFormat::publisher);
  if (isOneOf(e, {"wps", "wdb", "xlr"})) return FileKind::other(OtherFormat::works);
  return FileKind::other(OtherFormat::compoundFile);
}

// The start of the bytes as text, trimmed: UTF-16 after its byte-order mark (strictly decoded,
// none when it does not decode), else UTF-8 with repair. storage keeps decoded text alive.
std::optional<std::string_view> textHead(std::string_view b, std::string& storage) {
  if (b.starts_with("\xEF\xBB\xBF"sv)) b.remove_prefix(3);
  bool littleEndian = b.starts_with("\xFF\xFE"sv);
  if (littleEndian || b.starts_with("\xFE\xFF"sv)) {
    b.remove_prefix(2);
    auto order = littleEndian ? utf16::ByteOrder::littleEndian : utf16::ByteOrder::bigEndian;
    std::string_view window = b.substr(0, textHeadLength);
    // A pair cut by the window is no fault of the file: its lead half is dropped.
    if (window.size() < b.size() && window.size() >= 2) {
      std::uint16_t last =
          littleEndian ? bytes::le16(window, window.size() - 2) : bytes::be16(window, window.size() - 2);
      if (last >= 0xD800 && last <= 0xDBFF) window.remove_suffix(2);
    }
    auto decoded = utf16::decodeStrict(window, order);
    if (!decoded) return std::nullopt;
    storage = std::move(*decoded);
    return text::trimWhitespaceAndNewlines(storage);
  }
  std::string_view window = b.substr(0, textHeadLength);
  // Valid text is returned as a view into the caller's bytes, without a copy. A character cut in
  // two at byte 4000 makes the window invalid and sends it through the repairing decoder instead.
  if (text::isValidUTF8(window)) return text::trimWhitespaceAndNewlines(window);
  storage = text::decodeUTF8(window);
  return text::trimWhitespaceAndNewlines(storage);
}

// At least four user-perceived characters; "MPX" and an ASCII fourth byte always are.
bool isMPXHead(std::string_view head) {
  if (!head.starts_with("MPX")) return false;
  if (head.size() > 3 && static_cast<unsigned char>(head[3]) < 0x80) return true;
  return text::characterCount(head) >= 4;
}

// Keeps bytes that merely happen to parse as a header from passing for a table. A usual table
// extension needs only a file at least as long as its header. Otherwise there must be an update
// date, no field of length zero and a size within one byte of the computed one: a header of 97
// bytes with 10 records of 20 expects 297, so 296 to 298 pass.
bool isPlausible(const DBFHeader& header, std::string_view e, std::int64_t size) {
  if (size < header.headerLength) return false;
  if (isOneOf(e, {"dbf", "dbase", "dbk", "fp", "frx"})) return true;
  if (!header.lastUpdated) return false;
  auto records = bytes::checkedMultiply(header.recordCountInHeader, header.recordLength);
  auto expected = records ? bytes::checkedAdd(header.headerLength, *records) : std::nullopt;
  // A missing result from the checked arithmetic is tested first, since the subtractions
  // dereference it.
  if (!expected || size - *expected < -1 || size - *expected > 1) return false;
  return std::all_of(header.fields.begin(), header.fields.end(), [](const DBFField& f) { return f.length >= 1; });
}

// A DBFError here only means that the bytes are no table, so it becomes an empty result and
// detection can go on; other exceptions pass through.
std::optional<DBFFlavor> plausibleTable(std::string_view bytes, std::string_view e, std::int64_t size) {
  try {
    DBFHeader header = DBFHeader::parse(bytes, 1252);
    if (isPlausible(header, e, size)) return header.flavor;
  } catch (const DBFError&) {
  }
  return std::nullopt;
}

}  // namespace

FileKind FileKind::dbf(DBFFlavor flavor) {
  FileKind k(Kind::dbf);
  k.flavor_ = flavor;
  return k;
}

FileKind FileKind::access(std::optional<AccessVersion> version) {
  FileKind k(Kind::access);
  k.accessVersion_ = version;
  return k;
}

FileKind FileKind::other(OtherFormat format) {
  FileKind k(Kind::other);
  k.otherFormat_ = format;
  return k;
}

FileKind FileKind::of(Kind kind) { return FileKind(kind); }

// The order of the tests is part of the result, as the first match returns. Long signatures come
// first, two-byte ones count only together with a fitting extension, and the dBase test, which
// rests on plausibility, comes last.
FileKind FileKind::detect(std::string_view bytes, std::string_view extension, std::int64_t size) {
  std::string_view b = bytes.substr(0, headLength);
  std::string e = lowercased(extension);

  // The version byte stands at offset 20, hence at least 21 bytes; the engine name fills offsets 4
  // to 18. A version byte of 1 gives jet4, one of 7 gives Access without a version. A head that is
  // shorter or names another engine goes on to the later tests.
  if (b.size() >= 21 && b.starts_with(accessSignature)) {
    std::string_view engine = b.substr(4, 15);
    if (engine == "Standard Jet DB" || engine == "Standard ACE DB") {
      return access(accessVersionFromRawValue(bytes::u8(b, 20)));
    }
  }
  if (b.starts_with(wtvSignature)) return of(Kind::mediaCenterWTV);
  // Media Center recordings and other Windows media share this header, so only the extension tells
  // them apart.
  if (b.starts_with(signatures::asfHeader)) {
    return isOneOf(e, {"dvr-ms", "dvrms"}) ? of(Kind::mediaCenterDVRMS) : other(OtherFormat::windowsMedia);
  }
  if (b.starts_with(signatures::compoundFile)) return compoundFileKind(e);
  if (b.starts_with(wordPerfectSignature)) return other(OtherFormat::wordPerfect);
  if (b.starts_with(outlookSignature)) return other(OtherFormat::outlookPST);
  if (e == "wri" && (b.starts_with("\x31\xBE"sv) || b.starts_with("\x32\xBE"sv))) {
    return other(OtherFormat::windowsWrite);
  }
  if (isOneOf(e, {"wk1", "wks", "wk3", "wk4", "123"}) && b.starts_with("\x00\x00"sv)) {
    return other(OtherFormat::lotus123);
  }

  // Declared outside the condition because head may be a view into it. When the text does not
  // decode, head is empty and the dBase test still gets its turn.
  std::string storage;
  if (auto head = textHead(b, storage)) {
    if (isMPXHead(*head)) return of(Kind::projectMPX);
    // The namespace has to appear within the text window; XML without it is not taken for a
    // project.
    if (head->starts_with('<') && head->find(ProjectXMLReader::projectNamespace) != std::string_view::npos) {
      return of(Kind::projectXML);
    }
  }
  // Passes the caller's whole prefix, not the shortened b, or a longer header would be cut off.
  if (auto flavor = plausibleTable(bytes, e, size)) return dbf(*flavor);
  return of(Kind::unknown);
}

FileKind FileKind::detect(const std::filesystem::path& path, const FileReader& reader) {
  std::string head = reader.readPrefix(path, headLength);
  // With an error code file_size() does not throw; when the size is unknown, the length of the
  // head stands in for it.
  std::error_code error;
  std::uintmax_t fileSize = std::filesystem::file_size(path, error);
  auto size = error ? static_cast<std::int64_t>(head.size()) : static_cast<std::int64_t>(fileSize);
  // The text after the last point of the name, as the name stands (".profile" gives "profile").
  std::string name = path.filename().string();
  std::size_t dot = name.rfind('.');
  // "a.tar.gz" gives "gz", while "README" and "name." give an empty extension. The view points
  // into name, which must therefore live until detect() returns.
  std::string_view extension = dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
  return detect(head, extension, size);
}

FileKind::Family FileKind::family() const {
  switch (kind_) {
    case Kind::dbf:
    case Kind::access: return Family::database;
    case Kind::projectXML:
    case Kind::projectMPX:
    case Kind::projectMPP: return Family::project;
    case Kind::mediaCenterWTV:
    case Kind::mediaCenterDVRMS: return Family::media;
    // Windows media is the one format under other that counts as media, although support() treats
    // it like the rest of them.
    case Kind::other: return otherFormat_ == OtherFormat::windowsMedia ? Family::media : Family::document;
    case Kind::unknown: return Family::unknown;
  }
  return Family::unknown;
}

FileKind::Support FileKind::support() const {
  switch (kind_) {
    case Kind::dbf:
    case Kind::projectXML: return Support::opensNow;
    case Kind::access:
    case Kind::projectMPX:
    case Kind::projectMPP:
    case Kind::mediaCenterWTV:
    case Kind::mediaCenterDVRMS: return Support::recognised;
    case Kind::other:
    case Kind::unknown: return Support::notPlanned;
  }
  return Support::notPlanned;
}

std::string FileKind::title() const {
  switch (kind_) {
    case Kind::dbf: return std::string(name(flavor_)) + " table";
    case Kind::projectXML: return "Microsoft Project XML";
    case Kind::projectMPX: return "Microsoft Project MPX";
    case Kind::access:
      // The vx:: is needed: inside this member function a plain title would find FileKind::title()
      // and hide the free functions.
      return accessVersion_ ? "Microsoft " + std::string(vx::title(*accessVersion_)) : "Microsoft Access database";
    case Kind::projectMPP: return "Microsoft Project plan (.mpp)";
    case Kind::mediaCenterWTV: return "Windows Media Center recording (.wtv)";
    case Kind::mediaCenterDVRMS: return "Windows Media Center recording (.dvr-ms)";
    case Kind::other: return std::string(vx::title(otherFormat_));
    case Kind::unknown: return "Unknown file";
  }
  return {};
}

// Payloads of other kinds are left out, as they only hold defaults. The hash below must mix in
// nothing that is not compared here, or equal values could hash differently.
bool operator==(const FileKind& a, const FileKind& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case FileKind::Kind::dbf: return a.flavor_ == b.flavor_;
    case FileKind::Kind::access: return a.accessVersion_ == b.accessVersion_;
    case FileKind::Kind::other: return a.otherFormat_ == b.otherFormat_;
    default: return true;
  }
}

std::string_view rawValue(FileKind::Family family) {
  // Indexed by the enumerator's number without a check, so the order must match that of Family.
  static constexpr std::string_view names[] = {"database", "project", "media", "document", "unknown"};
  return names[static_cast<std::size_t>(family)];
}

std::optional<FileKind::Family> fileKindFamilyFromRawValue(std::string_view raw) {
  // A family added to the enumeration must be listed here as well, or its name will not be read
  // back. The match is exact: "Media" gives none.
  for (auto family : {FileKind::Family::database, FileKind::Family::project, FileKind::Family::media,
                      FileKind::Family::document, FileKind::Family::unknown}) {
    if (rawValue(family) == raw) return family;
  }
  return std::nullopt;
}

}  // namespace vx

std::size_t std::hash<vx::FileKind>::operator()(const vx::FileKind& kind) const noexcept {
  using K = vx::FileKind::Kind;
  std::size_t h = std::hash<int>{}(static_cast<int>(kind.kind()));
  switch (kind.kind()) {
    case K::dbf: vx::bytes::hashCombine(h, std::hash<std::string_view>{}(vx::rawValue(kind.flavor()))); break;
    case K::access:
      // Whether a version is present is mixed in before its number: no version adds a 0, jet3 adds
      // a 1 and then its own 0, so the two take different steps.
      vx::bytes::hashCombine(h, kind.accessVersion() ? 1 : 0);
      if (kind.accessVersion())
        vx::bytes::hashCombine(h, static_cast<std::size_t>(vx::rawValue(*kind.accessVersion())));
      break;
    case K::other: vx::bytes::hashCombine(h, std::hash<std::string_view>{}(vx::rawValue(kind.otherFormat()))); break;
    default: break;
  }
  return h;
}
