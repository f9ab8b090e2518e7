/*
 * Checks how FileKind tells file formats apart. Helpers build small files as byte strings, and a
 * table of cases passes each one to detect with an extension and a size, so no disk is needed. The
 * FileKindOnDisk tests write such bytes to a temporary folder and call the overload that takes a
 * path, which must find extension, head and size itself and report failures as FileReadError.
 * Other tests cover titles, equality and hashing, real sample tables, and agreement with the file
 * command; the last two skip when their corpus or tool is absent.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <unordered_set>

#include "VellumrixKit/DBF/FileReadError.h"
#include "VellumrixKit/Plan/FileKind.h"
#include "support/PlanBytes.h"

namespace vx {
namespace {

using namespace vx::testing;
using K = FileKind::Kind;

const std::string ns = "http://schemas.microsoft.com/project";
// 8 + 504 bytes make 512, the length of a compound file header. The compound cases all share these
// bytes, so the extension alone decides the expected kind.
const std::string compound = bytesOf({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}) + std::string(504, '\0');
// Expected as Windows Media under wmv, but as a Media Center recording under dvr-ms or dvrms.
const std::string asf =
    bytesOf({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}) +
    std::string(14, '\0');
const std::string wtv =
    bytesOf({0xB7, 0xD8, 0x00, 0x20, 0x37, 0x49, 0xDA, 0x11, 0xA6, 0x4E, 0x00, 0x07, 0xE9, 0x5E, 0xAD, 0x8D}) +
    std::string(16, '\0');

// The version lands at offset 20: 4 bytes, a 15-character engine name, then a zero. The resize can
// also cut, so length 20 drops the version and the file is expected to be unknown, while 21 just
// keeps it and a 0 there means Jet 3.
std::string accessHeader(std::string_view engine, int version, std::size_t length = 64) {
  std::string h = bytesOf({0, 1, 0, 0}) + std::string(engine) + bytesOf({0, version});
  h.resize(length, '\0');
  return h;
}

// prolog goes ahead of the XML declaration, which lets a case put a byte order mark or blank lines
// at the very start.
std::string projectXML(std::string_view prolog = "") {
  return std::string(prolog) + "<?xml version=\"1.0\"?>\n<Project xmlns=\"" + ns + "\"><Tasks/></Project>\n";
}

// Takes ASCII only, since each character simply gets a zero byte as its partner: '<' becomes 3C
// 00, or 00 3C when big-endian. The byte order mark comes first, so blank lines at the start of
// the text end up after it.
std::string utf16(std::string_view ascii, bool bigEndian) {
  std::string out = bigEndian ? bytesOf({0xFE, 0xFF}) : bytesOf({0xFF, 0xFE});
  for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

// One call of detect and its expected result. A size that differs from the bytes stands for a file
// longer or shorter than the part in hand.
struct DetectCase {
  std::string name;
  std::string bytes;
  std::string extension;
  std::optional<std::int64_t> size;  // the byte count when absent
  FileKind expected;
};

// farNamespace probes the 4000-byte text window: 26 bytes of opening text, 4000 blanks and 19 more
// bytes put the namespace at offset 4045 and its end at 4081. That is inside the first 4096 bytes
// but past the window, so unknown is expected.
std::vector<DetectCase> detectCases() {
  const std::string table = dbaseTable(0x03, 2, 20);
  // Base for the size cases. As dat, one byte more or less than this is accepted and two more are
  // not; as dbf, two more still pass, so the extension relaxes the length check.
  const std::int64_t tableSize = static_cast<std::int64_t>(table.size());
  std::string farNamespace =
      "<?xml version=\"1.0\"?>\n<!--" + std::string(4000, ' ') + "--><Project xmlns=\"" + ns + "\"/>";
  // A genuine UTF-16 file whose 4000-byte window ends between the halves of a surrogate pair.
  std::string cutPair = utf16("<Project xmlns=\"" + ns + "\"><Name>", false);
  while (cutPair.size() < 2 + 3998) cutPair += le16(u'x');
  // The loop stops at 4000 bytes, of which 2 are the byte order mark. The high half of the pair
  // then takes text bytes 3998 and 3999, and the low half falls outside the window.
  cutPair += utf16le(u"\U0001F600") + utf16le(u"</Name></Project>");
  // A low half with no high half before it. Unlike a pair cut by the window, this is expected to
  // spoil the file, although the namespace is intact and near the start.
  std::string loneSurrogate = utf16("<Project xmlns=\"" + ns + "\"/>", false) + le16(0xDC00);

  // Many rows differ from a neighbour in one input, to show what decides. Compound bytes win over
  // the dbf extension, and a wri file without its signature can still be MPX. The Kelvin sign in
  // the lotus case folds to k, so the extension must be compared by Unicode case rules to give
  // wk3. The combining accent joins the X of MPX into another character, which is expected to stop
  // the match. A table dated day 30 of month 2 is refused as dat, while one with month 13 passes
  // as frx.
  return {
      {"empty", "", "", std::nullopt, FileKind::of(K::unknown)},
      {"jet 4", accessHeader("Standard Jet DB", 1), "mdb", std::nullopt, FileKind::access(AccessVersion::jet4)},
      {"ace 16", accessHeader("Standard ACE DB", 5), "accdb", std::nullopt, FileKind::access(AccessVersion::ace16)},
      {"access version 7", accessHeader("Standard ACE DB", 7), "accdb", std::nullopt, FileKind::access(std::nullopt)},
      {"access in 20 bytes", accessHeader("Standard Jet DB", 1, 20), "mdb", std::nullopt, FileKind::of(K::unknown)},
      {"access in 21 bytes", accessHeader("Standard Jet DB", 0, 21), "", std::nullopt,
       FileKind::access(AccessVersion::jet3)},
      {"access engine in lower case", accessHeader("Standard jet DB", 1), "mdb", std::nullopt,
       FileKind::of(K::unknown)},
      {"wtv", wtv, "dvr-ms", std::nullopt, FileKind::of(K::mediaCenterWTV)},
      {"asf as wmv", asf, "wmv", std::nullopt, FileKind::other(OtherFormat::windowsMedia)},
      {"asf as DVR-MS", asf, "DVR-MS", std::nullopt, FileKind::of(K::mediaCenterDVRMS)},
      {"asf as dvrms", asf, "dvrms", std::nullopt, FileKind::of(K::mediaCenterDVRMS)},
      {"compound MPP", compound, "MPP", std::nullopt, FileKind::of(K::projectMPP)},
      {"compound mpt", compound, "mpt", std::nullopt, FileKind::of(K::projectMPP)},
      {"compound xls", compound, "xls", std::nullopt, FileKind::other(OtherFormat::excel97)},
      {"compound xlt", compound, "xlt", std::nullopt, FileKind::other(OtherFormat::excel97)},
      {"compound doc", compound, "doc", std::nullopt, FileKind::other(OtherFormat::word97)},
      {"compound dot", compound, "dot", std::nullopt, FileKind::other(OtherFormat::word97)},
      {"compound ppt", compound, "ppt", std::nullopt, FileKind::other(OtherFormat::powerPoint97)},
      {"compound pps", compound, "pps", std::nullopt, FileKind::other(OtherFormat::powerPoint97)},
      {"compound pot", compound, "pot", std::nullopt, FileKind::other(OtherFormat::powerPoint97)},
      {"compound vsd", compound, "vsd", std::nullopt, FileKind::other(OtherFormat::visio)},
      {"compound vss", compound, "vss", std::nullopt, FileKind::other(OtherFormat::visio)},
      {"compound vst", compound, "vst", std::nullopt, FileKind::other(OtherFormat::visio)},
      {"compound pub", compound, "pub", std::nullopt, FileKind::other(OtherFormat::publisher)},
      {"compound wps", compound, "wps", std::nullopt, FileKind::other(OtherFormat::works)},
      {"compound wdb", compound, "wdb", std::nullopt, FileKind::other(OtherFormat::works)},
      {"compound xlr", compound, "xlr", std::nullopt, FileKind::other(OtherFormat::works)},
      {"compound dat", compound, "dat", std::nullopt, FileKind::other(OtherFormat::compoundFile)},
      {"compound dbf", compound, "dbf", std::nullopt, FileKind::other(OtherFormat::compoundFile)},
      {"wordperfect", bytesOf({0xFF, 0x57, 0x50, 0x43, 16, 0, 0, 0}), "", std::nullopt,
       FileKind::other(OtherFormat::wordPerfect)},
      {"pst", "!BDN" + std::string(60, '\0'), "pst", std::nullopt, FileKind::other(OtherFormat::outlookPST)},
      {"write 31", bytesOf({0x31, 0xBE, 0, 0}), "WRI", std::nullopt, FileKind::other(OtherFormat::windowsWrite)},
      {"write 32", bytesOf({0x32, 0xBE, 0, 0}), "wri", std::nullopt, FileKind::other(OtherFormat::windowsWrite)},
      {"write signature elsewhere", bytesOf({0x31, 0xBE, 0, 0}), "txt", std::nullopt, FileKind::of(K::unknown)},
      {"write without signature", "MPX,Project,4.0", "wri", std::nullopt, FileKind::of(K::projectMPX)},
      {"lotus wk1", bytesOf({0, 0, 2, 0, 6, 4}), "wk1", std::nullopt, FileKind::other(OtherFormat::lotus123)},
      {"lotus 123", bytesOf({0, 0, 0x1A, 0}), "123", std::nullopt, FileKind::other(OtherFormat::lotus123)},
      {"lotus with kelvin sign", bytesOf({0, 0, 2, 0}), "W\u212A3", std::nullopt,
       FileKind::other(OtherFormat::lotus123)},
      {"lotus without signature", bytesOf({1, 0, 2, 0}), "wks", std::nullopt, FileKind::of(K::unknown)},
      {"mpx", "MPX,Microsoft Project for Windows,4.0,ANSI\r\n", "mpx", std::nullopt, FileKind::of(K::projectMPX)},
      {"mpx after blanks", " \r\n\tMPX,1", "", std::nullopt, FileKind::of(K::projectMPX)},
      {"mpx alone", "MPX \r\n", "mpx", std::nullopt, FileKind::of(K::unknown)},
      {"mpx and a combining mark", "MPX\xCC\x81", "mpx", std::nullopt, FileKind::of(K::unknown)},
      {"xml", projectXML(), "xml", std::nullopt, FileKind::of(K::projectXML)},
      {"xml without extension", projectXML(), "", std::nullopt, FileKind::of(K::projectXML)},
      {"xml after bom and blank lines", projectXML("\xEF\xBB\xBF\r\n\n  "), "xml", std::nullopt,
       FileKind::of(K::projectXML)},
      {"xml utf-16le", utf16(projectXML("\n"), false), "xml", std::nullopt, FileKind::of(K::projectXML)},
      {"xml utf-16be", utf16(projectXML(), true), "xml", std::nullopt, FileKind::of(K::projectXML)},
      {"xml utf-16 window cuts a pair", cutPair, "xml", std::nullopt, FileKind::of(K::projectXML)},
      {"xml utf-16 lone surrogate", loneSurrogate, "xml", std::nullopt, FileKind::of(K::unknown)},
      {"xml namespace past 4000 bytes", farNamespace, "xml", std::nullopt, FileKind::of(K::unknown)},
      {"xml of another kind", "<?xml version=\"1.0\"?><Workbook/>", "xml", std::nullopt, FileKind::of(K::unknown)},
      {"namespace in text", "see " + ns, "txt", std::nullopt, FileKind::of(K::unknown)},
      {"namespace in other case", "<Project xmlns=\"http://schemas.microsoft.com/Project\"/>", "xml", std::nullopt,
       FileKind::of(K::unknown)},
      {"xml with invalid utf-8", "<Project name=\"\xE9t\xE9\" xmlns=\"" + ns + "\"/>", "xml", std::nullopt,
       FileKind::of(K::projectXML)},
      {"dbf", table, "dbf", std::nullopt, FileKind::dbf(DBFFlavor::dBase3)},
      {"dbf in capitals", table, "DBF", std::nullopt, FileKind::dbf(DBFFlavor::dBase3)},
      {"table as dat", table, "dat", std::nullopt, FileKind::dbf(DBFFlavor::dBase3)},
      {"table one byte long", table, "dat", tableSize + 1, FileKind::dbf(DBFFlavor::dBase3)},
      {"table one byte short", table, "dat", tableSize - 1, FileKind::dbf(DBFFlavor::dBase3)},
      {"table two bytes long", table, "dat", tableSize + 2, FileKind::of(K::unknown)},
      {"table two bytes long as dbf", table, "dbf", tableSize + 2, FileKind::dbf(DBFFlavor::dBase3)},
      {"table without a date as dat", dbaseTable(0x03, 2, 20, 24, 2, 30), "dat", std::nullopt,
       FileKind::of(K::unknown)},
      {"table without a date as frx", dbaseTable(0x03, 2, 20, 24, 13, 1), "frx", std::nullopt,
       FileKind::dbf(DBFFlavor::dBase3)},
      {"table with an empty field as dat", dbaseTable(0x03, 2, 0), "dat", std::nullopt, FileKind::of(K::unknown)},
      {"table shorter than its header", table, "dbf", 40, FileKind::of(K::unknown)},
      {"visual foxpro", dbaseTable(0x30, 1, 10), "dbf", std::nullopt, FileKind::dbf(DBFFlavor::visualFoxPro)},
      {"clipper", dbaseTable(0xE5, 1, 10), "dbf", std::nullopt, FileKind::dbf(DBFFlavor::clipperSix)},
      {"no version byte", "\x01" + table.substr(1), "dbf", std::nullopt, FileKind::of(K::unknown)},
      {"plain text", "Dear customer,\n", "dbf", std::nullopt, FileKind::of(K::unknown)},
  };
}

TEST(FileKind, RecognisesEveryKindFromBytesExtensionAndSize) {
  for (const auto& c : detectCases()) {
    std::int64_t size = c.size.value_or(static_cast<std::int64_t>(c.bytes.size()));
    FileKind kind = FileKind::detect(c.bytes, c.extension, size);
    EXPECT_EQ(kind, c.expected) << c.name << ": got " << kind.title() << ", expected " << c.expected.title();
  }
}

TEST(FileKind, ExaminesOnlyTheFirst4096Bytes) {
  // 21 bytes of declaration and 4080 blanks put the Project element at offset 4101.
  std::string padded = "<?xml version=\"1.0\"?>" + std::string(4080, ' ') + "<Project xmlns=\"" + ns + "\"/>";
  EXPECT_EQ(FileKind::detect(padded, "xml", 9000), FileKind::of(K::unknown));
  // A signature test needs its bytes inside the buffer it is given.
  std::string wordPerfect = bytesOf({0xFF, 0x57, 0x50, 0x43});
  // The size claims 4 bytes while the view holds 3; the view's length has to win.
  EXPECT_EQ(FileKind::detect(std::string_view(wordPerfect).substr(0, 3), "", 4), FileKind::of(K::unknown));
}

TEST(FileKind, FamiliesSupportAndTitles) {
  struct Row {
    FileKind kind;
    FileKind::Family family;
    FileKind::Support support;
    const char* title;
  };
  using F = FileKind::Family;
  using S = FileKind::Support;
  // Family and support are checked apart because one does not follow from the other: among project
  // files XML opens now, while MPX and MPP are only recognised. An Access file whose version is
  // nullopt gets a title without a year.
  const Row rows[] = {
      {FileKind::dbf(DBFFlavor::dBase3), F::database, S::opensNow, "dBase III table"},
      {FileKind::dbf(DBFFlavor::clipperSix), F::database, S::opensNow, "Clipper (SIX driver) table"},
      {FileKind::of(K::projectXML), F::project, S::opensNow, "Microsoft Project XML"},
      {FileKind::of(K::projectMPX), F::project, S::recognised, "Microsoft Project MPX"},
      {FileKind::access(AccessVersion::jet4), F::database, S::recognised, "Microsoft Access 2000–2003 (Jet 4)"},
      {FileKind::access(AccessVersion::ace17), F::database, S::recognised, "Microsoft Access 2019 or later (ACE 17)"},
      {FileKind::access(std::nullopt), F::database, S::recognised, "Microsoft Access database"},
      {FileKind::of(K::projectMPP), F::project, S::recognised, "Microsoft Project plan (.mpp)"},
      {FileKind::of(K::mediaCenterWTV), F::media, S::recognised, "Windows Media Center recording (.wtv)"},
      {FileKind::of(K::mediaCenterDVRMS), F::media, S::recognised, "Windows Media Center recording (.dvr-ms)"},
      {FileKind::other(OtherFormat::windowsMedia), F::media, S::notPlanned, "Windows Media file (.wmv/.wma)"},
      {FileKind::other(OtherFormat::excel97), F::document, S::notPlanned, "Excel 97–2003 workbook (.xls)"},
      {FileKind::other(OtherFormat::lotus123), F::document, S::notPlanned, "Lotus 1-2-3 worksheet"},
      {FileKind::of(K::unknown), F::unknown, S::notPlanned, "Unknown file"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.kind.family(), row.family) << row.title;
    EXPECT_EQ(row.kind.support(), row.support) << row.title;
    EXPECT_EQ(row.kind.title(), row.title);
  }
  EXPECT_EQ(rawValue(F::document), "document");
  EXPECT_EQ(fileKindFamilyFromRawValue("media"), F::media);
  // Raw values are matched with their case: a capital M gives nullopt, not F::unknown.
  EXPECT_EQ(fileKindFamilyFromRawValue("Media"), std::nullopt);
}

TEST(FileKind, EqualityAndHashingFollowThePayload) {
  EXPECT_EQ(FileKind::access(std::nullopt), FileKind::access(std::nullopt));
  EXPECT_NE(FileKind::access(std::nullopt), FileKind::access(AccessVersion::jet3));
  EXPECT_NE(FileKind::dbf(DBFFlavor::dBase3), FileKind::dbf(DBFFlavor::dBase4));
  EXPECT_NE(FileKind::other(OtherFormat::works), FileKind::of(K::unknown));
  // Four entries with one repeated. Ending up with 3 relies on equal kinds hashing alike.
  std::unordered_set<FileKind> kinds = {FileKind::access(std::nullopt), FileKind::access(AccessVersion::jet3),
                                        FileKind::access(std::nullopt), FileKind::other(OtherFormat::visio)};
  EXPECT_EQ(kinds.size(), 3u);
}

class FileKindOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X's;
    // folder_ is therefore set after the call.
    char pattern[] = "/tmp/vx-filekind-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    std::filesystem::path path = folder_ / name;
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the path is handed to detect.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(FileKindOnDisk, ReadsTheHeadOfAFile) {
  EXPECT_EQ(FileKind::detect(write("empty", "")), FileKind::of(K::unknown));
  EXPECT_EQ(FileKind::detect(write("plan", projectXML())), FileKind::of(K::projectXML));
  EXPECT_EQ(FileKind::detect(write("Recording.DVR-MS", asf)), FileKind::of(K::mediaCenterDVRMS));
  // std::filesystem sees no extension in a name whose only dot is its first character, yet wk1 is
  // expected to count here.
  EXPECT_EQ(FileKind::detect(write(".wk1", bytesOf({0, 0, 2, 0}))), FileKind::other(OtherFormat::lotus123));
  EXPECT_EQ(FileKind::detect(write("archive.tar.dbf", dbaseTable(0x03, 3, 8))), FileKind::dbf(DBFFlavor::dBase3));
  // The size comes from the file system, not from the 4096 bytes read.
  std::string table = dbaseTable(0x03, 400, 20);
  // Guards the point of the next two checks: a table of 4096 bytes or fewer could be read whole,
  // and its size would prove nothing.
  ASSERT_GT(table.size(), 4096u);
  EXPECT_EQ(FileKind::detect(write("big.dat", table)), FileKind::dbf(DBFFlavor::dBase3));
  // Has the same first 4096 bytes as big.dat, so only the size, 5000, can change the result.
  EXPECT_EQ(FileKind::detect(write("cut.dat", table.substr(0, 5000))), FileKind::of(K::unknown));
  EXPECT_EQ(
      FileKind::detect(std::filesystem::path(VX_SOURCE_DIR) / "VellumrixKit/tests/data/plan/office-move-utf16.xml"),
      FileKind::of(K::projectXML));
}

TEST_F(FileKindOnDisk, FailsWithTheSystemErrorWhenTheFileCannotBeRead) {
  // Gives the error number of a failed detect, or 0 when no error was thrown; 0 matches neither
  // ENOENT nor EISDIR, so a missing error fails the test too.
  auto errorOf = [](const std::filesystem::path& path) -> int {
    try {
      FileKind::detect(path);
    } catch (const FileReadError& error) {
      EXPECT_EQ(error.path(), path);
      return error.errorNumber();
    }
    return 0;
  };
  EXPECT_EQ(errorOf(folder_ / "missing.dbf"), ENOENT);
  EXPECT_EQ(errorOf(folder_), EISDIR);

  // Refusals cannot be staged when the tests run as root: a reader stands in for the system.
  FileReader refusing = FileReader::system();
  // Replaces just this one function in the copy; the other parts of the reader stay those of the
  // system.
  refusing.readPrefix = [](const std::filesystem::path& path, std::size_t) -> std::string {
    throw FileReadError(EACCES, path);
  };
  // The file does exist, so the error seen below comes from the replaced function and not from a
  // missing path.
  auto path = write("locked.dbf", dbaseTable(0x03, 1, 4));
  try {
    FileKind::detect(path, refusing);
    // Reached only if detect let the refusal pass; without this line the test would then succeed
    // with nothing checked.
    ADD_FAILURE() << "no error";
  } catch (const FileReadError& error) {
    EXPECT_TRUE(error.isPermissionDenied());
    EXPECT_EQ(error.path(), path);
  }
}

TEST(FileKindCorpus, RecognisesRealTablesAndNotTheirCompanions) {
  std::filesystem::path corpus = std::filesystem::path(VX_CORPUS_DIR) / "dbf";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  const std::pair<const char*, FileKind> expected[] = {
      {"dbase_03.dbf", FileKind::dbf(DBFFlavor::dBase3)},
      {"dbase_83.dbf", FileKind::dbf(DBFFlavor::dBase3)},
      {"dbase_8b.dbf", FileKind::dbf(DBFFlavor::dBase4)},
      {"dbase_8c.dbf", FileKind::dbf(DBFFlavor::dBase7)},
      {"dbase_f5.dbf", FileKind::dbf(DBFFlavor::foxPro)},
      {"dbase_30.dbf", FileKind::dbf(DBFFlavor::visualFoxPro)},
      {"cp1251.dbf", FileKind::dbf(DBFFlavor::visualFoxPro)},
      {"foxprodb/FOXPRO-DB-TEST.DBC", FileKind::dbf(DBFFlavor::visualFoxPro)},
      // The header parser turns these down (no fields; a header length of 0), and so does recognition.
      {"polygon.dbf", FileKind::of(K::unknown)},
      {"dbase_02.dbf", FileKind::of(K::unknown)},
      {"dbase_83.dbt", FileKind::of(K::unknown)},
      {"dbase_f5.fpt", FileKind::of(K::unknown)},
      {"foxprodb/calls.CDX", FileKind::of(K::unknown)},
  };
  for (const auto& [name, kind] : expected) {
    // A partial corpus is allowed: files that are absent are passed over without a message.
    if (!std::filesystem::exists(corpus / name)) continue;
    EXPECT_EQ(FileKind::detect(corpus / name), kind) << name;
  }
}

// Where libmagic agrees with the rules above, its verdicts back them up.
TEST_F(FileKindOnDisk, AgreesWithLibmagicWhereBothKnowTheFormat) {
  if (std::system("command -v file >/dev/null 2>&1") != 0) GTEST_SKIP() << "the file command is not installed";
  auto magic = [](const std::filesystem::path& path) {
    std::string out;
    // -b leaves the file name out of the output and -- ends the options. The single quotes work as
    // long as the path itself holds none, as with the names used below.
    std::string command = "file -b -- '" + path.string() + "'";
    // A pipe that cannot be opened leaves out empty, and the search for the expected words then
    // fails the test.
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, pipe)) out += buf;
      pclose(pipe);
    }
    return out;
  };
  struct Check {
    std::string name;
    std::string bytes;
    std::string magicSays;
    FileKind kind;
  };
  const Check checks[] = {
      {"table.dbf", dbaseTable(0x03, 2, 20), "dBase III DBF", FileKind::dbf(DBFFlavor::dBase3)},
      {"db.mdb", accessHeader("Standard Jet DB", 1, 512), "Microsoft Access Database",
       FileKind::access(AccessVersion::jet4)},
      {"mail.pst", "!BDN" + std::string(508, '\0'), "Microsoft Outlook", FileKind::other(OtherFormat::outlookPST)},
      {"plan.xml", projectXML(), "XML", FileKind::of(K::projectXML)},
  };
  for (const auto& check : checks) {
    auto path = write(check.name, check.bytes);
    // The second magic call runs only on failure, to put the whole output in the message.
    EXPECT_NE(magic(path).find(check.magicSays), std::string::npos) << check.name << ": " << magic(path);
    EXPECT_EQ(FileKind::detect(path), check.kind) << check.name;
  }
}

}  // namespace
}  // namespace vx
