// Each reader's worst case stays bounded: no crash, no endless loop, and no allocation far
// beyond the input's size, whatever a damaged or hostile file claims.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "AIKit/AISession.h"
#include "AIKit/FakeModel.h"
#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/DBFLoader.h"
#include "VellumrixKit/DBF/DBFTable.h"
#include "VellumrixKit/DBF/FileReadError.h"
#include "VellumrixKit/Plan/FileKind.h"
#include "VellumrixKit/Plan/MPPVersion.h"
#include "VellumrixKit/Plan/ProjectXMLReader.h"
#include "VellumrixKit/Plan/RecordingInfo.h"
#include "VellumrixKit/Query/RecordFilter.h"
#include "support/AllocationMeter.h"
#include "support/CellWalk.h"
#include "support/HostileInputs.h"
#include "support/TempFolder.h"

namespace vx {
namespace {

using hardening::AllocationMeter;
using hardening::decodeEveryCell;
using hardening::FieldSpec;
using hardening::putBE16;
using hardening::putBE32;
using hardening::putLE16;
using hardening::putLE32;
using hardening::repeated;
using hardening::tableBytes;
using hardening::TempFolder;
using hardening::writeFile;

constexpr std::int64_t MiB = 1 << 20;

// What any reader may hold beyond its input: a fixed allowance and a small multiple.
std::int64_t allowance(std::size_t inputSize) { return 4 * MiB + 8 * static_cast<std::int64_t>(inputSize); }

// Builds the table from bytes in memory, with no file behind it. Both strings are taken by value
// and moved on, so a caller that passes a named string keeps its own for later size checks.
DBFTable openTable(std::string table, std::optional<std::string> memo = std::nullopt,
                   std::optional<MemoFile::Style> style = std::nullopt) {
  std::optional<FileBytes> memoBytes;
  if (memo) memoBytes = FileBytes(std::move(*memo));
  return DBFTable(FileBytes(std::move(table)), std::move(memoBytes), style, std::nullopt, std::nullopt, std::nullopt);
}

// A four-byte binary memo reference, low byte first: block 1,000,000 becomes 40 42 0F 00.
std::string reference4(std::uint32_t block) {
  std::string bytes(4, '\0');
  putLE32(bytes, 0, block);
  return bytes;
}

// A ten-byte reference of type, length and block, each low byte first, at offsets 0, 2 and 6. Type
// 1, length 16, block 1,000,000 gives 01 00 10 00 00 00 40 42 0F 00.
std::string sixReference(std::uint16_t type, std::uint32_t length, std::uint32_t block) {
  std::string bytes(10, '\0');
  putLE16(bytes, 0, type);
  putLE32(bytes, 2, length);
  putLE32(bytes, 6, block);
  return bytes;
}

// A memo file of a style whose header gives the block size field `sizeField`, followed by
// filler that looks like block headers everywhere.
std::string memoFile(MemoFile::Style style, std::uint32_t sizeField, std::size_t size) {
  std::string bytes(size, '\0');
  // Read high byte first, each eight bytes are a 1 followed by a length of 4. The explicit count
  // of 8 keeps the literal's zero bytes.
  for (std::size_t at = 0; at + 8 <= size; at += 8) bytes.replace(at, 8, std::string("\0\0\0\1\0\0\0\4", 8));
  // Set after the filler, which would otherwise overwrite it. The first two styles keep only the
  // low 16 bits of sizeField.
  switch (style) {
    case MemoFile::Style::dbt: putLE16(bytes, 20, static_cast<std::uint16_t>(sizeField)); break;
    case MemoFile::Style::fpt: putBE16(bytes, 6, static_cast<std::uint16_t>(sizeField)); break;
    case MemoFile::Style::smt: putLE32(bytes, 4, sizeField); break;
  }
  return bytes;
}

// A table of the style's flavor whose records refer to the given memo references.
std::string memoTable(MemoFile::Style style, const std::vector<std::string>& references) {
  std::vector<std::string> records;
  for (const auto& ref : references) records.push_back(" " + ref);
  // The first reference sets the field width, 4 or 10 bytes here, so all references of one table
  // must be equally long.
  const std::uint8_t length = static_cast<std::uint8_t>(references.empty() ? 10 : references.front().size());
  const std::uint8_t version = style == MemoFile::Style::dbt ? 0x83 : style == MemoFile::Style::fpt ? 0xF5 : 0xE5;
  return tableBytes(version, {{"NOTE", 'M', length}}, records);
}

TEST(WorstCase, HeaderClaimingFourBillionRecordsHoldsOnlyTheRecordsPresent) {
  auto table = tableBytes(0x03, {{"A", 'C', 2}}, {" ab"});
  // Bytes 4 to 7 of the header hold the record count, low byte first. The file itself still has
  // one record.
  putLE32(table, 4, 0xFFFFFFFF);
  // Started once the input exists, so the peak reflects what opening and decoding add.
  const AllocationMeter meter;
  const auto opened = openTable(table);
  EXPECT_EQ(opened.recordCount(), 1);
  EXPECT_EQ(decodeEveryCell(opened), 0);
  EXPECT_EQ(opened.recordIndexes(false).size(), 1u);
  EXPECT_EQ(opened.deletedCount(), 0);
  EXPECT_EQ(FileKind::detect(table, "dbf", static_cast<std::int64_t>(table.size())).kind(), FileKind::Kind::dbf);
  EXPECT_LT(meter.peakGrowth(), allowance(table.size()));
}

TEST(WorstCase, MemoBlockSizesOfZeroAndOneStayBounded) {
  for (const auto style : {MemoFile::Style::dbt, MemoFile::Style::fpt, MemoFile::Style::smt}) {
    for (const std::uint32_t sizeField : {0u, 1u}) {
      SCOPED_TRACE(::testing::Message() << "style " << static_cast<int>(style) << ", block size field " << sizeField);
      const auto memo = memoFile(style, sizeField, 64 * 1024);
      std::vector<std::string> references;
      for (std::uint32_t block = 0; block < 2000; block += 7) {
        if (style == MemoFile::Style::smt) {
          references.push_back(sixReference(1, 4 + block, block));
        } else {
          auto digits = std::to_string(block);
          // Right-aligned in ten characters: block 7 becomes nine blanks and a 7.
          references.push_back(std::string(10 - digits.size(), ' ') + digits);
        }
      }
      const auto table = memoTable(style, references);
      const AllocationMeter meter;
      const auto opened = openTable(table, memo, style);
      ASSERT_TRUE(opened.memo().has_value());
      // Block positions are multiples of this size, so a header field of 0 must not come through
      // as 0.
      EXPECT_GT(opened.memo()->blockSize(), 0);
      EXPECT_EQ(decodeEveryCell(opened), 0);
      EXPECT_LE(opened.memoStarts().size(), references.size());
      EXPECT_LT(meter.peakGrowth(), allowance(table.size() + memo.size()));
    }
  }
}

TEST(WorstCase, MemoPointersPastTheEndAreUnreadable) {
  struct Case {
    MemoFile::Style style;
    std::uint32_t sizeField;
    std::string reference;
  };
  // Each memo file is 4,096 bytes. Block 9999 of 512 bytes would start at 5,119,488, and the
  // seventh case starts at byte 32 but claims a length near 4 GiB. In the last, the product is
  // about 1.84 * 10^19, beyond the signed 64-bit limit of about 9.22 * 10^18; wrapped to a
  // negative offset, it would slip under a plain comparison with the file size.
  const std::vector<Case> cases = {
      {MemoFile::Style::fpt, 512, reference4(0xFFFFFFFF)},
      {MemoFile::Style::fpt, 0xFFFF, reference4(0xFFFFFFFF)},
      {MemoFile::Style::fpt, 512, reference4(1'000'000)},
      {MemoFile::Style::dbt, 512, "9999999999"},
      {MemoFile::Style::dbt, 512, "+000009999"},
      {MemoFile::Style::smt, 32, sixReference(1, 16, 1'000'000)},
      {MemoFile::Style::smt, 32, sixReference(1, 0xFFFFFFFF, 1)},
      // A block size whose product with the block number overflows 64 bits.
      {MemoFile::Style::smt, 0xFFFF0000, sixReference(1, 16, 0xFFFFFFFF)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << static_cast<int>(c.style) << ", size field " << c.sizeField);
    const auto opened = openTable(memoTable(c.style, {c.reference}), memoFile(c.style, c.sizeField, 4096), c.style);
    ASSERT_EQ(opened.rowCount(), 1);
    const auto cell = opened.cell(0, 0);
    EXPECT_EQ(cell.kind(), CellValue::Kind::unreadable) << cell.text();
  }
}

TEST(WorstCase, RecordLengthsOfZeroAndTheMaximum) {
  auto zero = tableBytes(0x03, {{"A", 'C', 4}, {"N", 'N', 6, 2}}, {" abcd 12.50", " efgh  1,5 "});
  // Bytes 10 and 11 hold the record length. The mark and the fields need 1 + 4 + 6 = 11; zero is
  // refused outright, while 1 is repaired.
  putLE16(zero, 10, 0);
  EXPECT_THROW(openTable(zero), DBFError);
  // Too short for the fields: repaired from the file's size.
  putLE16(zero, 10, 1);
  const auto repaired = openTable(zero);
  EXPECT_EQ(repaired.header().recordLength, 11);
  EXPECT_EQ(repaired.recordCount(), 2);
  EXPECT_EQ(decodeEveryCell(repaired), 0);

  // One record of 65,535 bytes, and the same header over a file that holds no whole record.
  auto widest = tableBytes(0x03, {{"A", 'C', 4}}, {" wxyz"});
  // The filler goes in front of the file's last byte, which lies past the record, so the record
  // grows from 5 to 5 + 65,530 = 65,535 bytes and still begins with wxyz.
  widest.insert(widest.size() - 1, std::string(65530, 'q'));
  putLE16(widest, 10, 0xFFFF);
  const AllocationMeter meter;
  const auto opened = openTable(widest);
  EXPECT_EQ(opened.recordCount(), 1);
  EXPECT_EQ(opened.cell(0, 0).text(), "wxyz");
  const auto cut = widest.substr(0, widest.size() - 1000);
  EXPECT_EQ(openTable(cut).recordCount(), 0);
  EXPECT_LT(meter.peakGrowth(), allowance(widest.size() + cut.size()));
}

// Runs fn on a worker and waits at most a minute; a blocked worker is released by opening
// every FIFO in `fifos` for writing, which ends a reader's wait.
template <typename Fn>
bool finishesWithoutBlocking(Fn fn, const std::vector<std::filesystem::path>& fifos) {
  // The future from std::async waits for the worker in its destructor, so after a timeout the
  // worker must be released or this function would hang too.
  auto run = std::async(std::launch::async, std::move(fn));
  if (run.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return true;
  // O_NONBLOCK makes the open fail at once when no reader is there; close then gets -1, which does
  // no harm. Where a reader waits, opening and closing ends its wait.
  for (const auto& fifo : fifos) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
  return false;
}

TEST(WorstCase, CompanionsThatAreNotRegularFilesNeverBlock) {
  const TempFolder folder;
  const auto table = folder.path() / "Orders.dbf";
  writeFile(table, memoTable(MemoFile::Style::dbt, {"         1"}));
  // Opening a FIFO for reading waits for a writer that never comes; a folder cannot be read.
  const std::vector<std::filesystem::path> fifos = {folder.path() / "Orders.dbt", folder.path() / "Orders.cpg",
                                                    folder.path() / "Orders.fpt"};
  for (const auto& fifo : fifos) ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // On a case-sensitive file system this folder stands beside the FIFO Orders.dbt, so both
  // spellings of the memo's name lead to something that is not a regular file.
  std::filesystem::create_directory(folder.path() / "Orders.DBT");

  std::optional<CellValue> memoCell;
  EXPECT_TRUE(finishesWithoutBlocking([&] { memoCell = DBFLoader::load(table).cell(0, 0); }, fifos));
  // An exception on the worker stays in the discarded future, so it would show up here as an empty
  // memoCell.
  ASSERT_TRUE(memoCell.has_value());
  EXPECT_EQ(memoCell->kind(), CellValue::Kind::unreadable);
  for (const auto& fifo : fifos) {
    EXPECT_TRUE(finishesWithoutBlocking([&] { EXPECT_THROW(FileKind::detect(fifo), FileReadError); }, fifos));
    EXPECT_TRUE(finishesWithoutBlocking([&] { EXPECT_THROW(DBFLoader::load(fifo), FileReadError); }, fifos));
  }
}

std::string plan(std::string_view tasks) {
  return "<?xml version=\"1.0\"?>\n<Project xmlns=\"http://schemas.microsoft.com/project\"><Name>P</Name><Tasks>" +
         std::string(tasks) + "</Tasks></Project>\n";
}

TEST(WorstCase, PlanWithAMillionEmptyTasks) {
  // Tasks without a UID become no rows and are only counted. The allowance comes to about 60 bytes
  // per seven-byte element, so little may be kept for each.
  const auto xml = plan(repeated("<Task/>", 1'000'000));
  const AllocationMeter meter;
  const auto read = ProjectXMLReader::read(xml, "fallback");
  EXPECT_EQ(read.rowCount(), 0);
  EXPECT_EQ(read.unreadableTasks, 1'000'000);
  EXPECT_LT(meter.peakGrowth(), allowance(xml.size()));
}

TEST(WorstCase, PlanWithAHundredThousandTasksGrowsWithItsInput) {
  // The tasks share one UID, and duplicates still give a row each.
  const auto xml = plan(repeated("<Task><UID>1</UID></Task>\n", 100'000));
  const AllocationMeter meter;
  const auto read = ProjectXMLReader::read(xml, "fallback");
  EXPECT_EQ(read.rowCount(), 100'000);
  EXPECT_EQ(decodeEveryCell(read), 0);
  // A task row costs its fixed fields however short its element is.
  EXPECT_LT(meter.peakGrowth(), allowance(xml.size()) + 100'000 * 2 * static_cast<std::int64_t>(sizeof(PlanTask)));
}

TEST(WorstCase, NestedEntitiesAreRefusedAndExternalOnesNeverRead) {
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE Project [\n<!ENTITY l0 \"lol\">\n";
  // Each level names the one before ten times, so l12 would expand to 3 * 10^12 bytes from a text
  // of under 2 KB.
  for (int i = 1; i <= 12; ++i)
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" + repeated("&l" + std::to_string(i - 1) + ";", 10) + "\">\n";
  laughs += "]>\n<Project><Tasks><Task><UID>1</UID><Name>&l12;</Name></Task></Tasks></Project>\n";
  const AllocationMeter meter;
  try {
    // Two outcomes are accepted: a document read with short task names, the entity not fully
    // expanded, or a failure of the malformed kind.
    const auto read = ProjectXMLReader::read(laughs, "laughs");
    for (const auto& task : read.tasks()) EXPECT_LT(task.name.size(), 1'000'000u);
  } catch (const ProjectXMLReader::Failure& failure) {
    EXPECT_EQ(failure.kind(), ProjectXMLReader::Failure::Kind::malformed);
  }
  EXPECT_LT(meter.peakGrowth(), 64 * MiB);

  const std::string external =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE Project [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
      "<Project><Tasks><Task><UID>1</UID><Name>a&x;b</Name></Task></Tasks></Project>\n";
  try {
    const auto read = ProjectXMLReader::read(external, "external");
    // The password file's entry for root starts with this text, so finding it would mean the file
    // had been pulled into the name.
    for (const auto& task : read.tasks()) EXPECT_EQ(task.name.find("root:"), std::string::npos);
  } catch (const ProjectXMLReader::Failure&) {
  }
}

TEST(WorstCase, FourKilobytesOfFFReadAsNothingEverywhere) {
  const std::string ff(4096, '\xff');
  const AllocationMeter meter;
  EXPECT_THROW(openTable(ff, ff), DBFError);
  for (const auto style : {MemoFile::Style::dbt, MemoFile::Style::fpt, MemoFile::Style::smt}) {
    const auto memo = MemoFile::open(FileBytes(ff), style);
    ASSERT_TRUE(memo.has_value());
    // Runs past the last whole block. When the block size exceeds 4,096 the quotient is 0, and
    // blocks 0 and 1 are still tried.
    for (std::int64_t block = 0; block < 4096 / memo->blockSize() + 2; ++block) {
      EXPECT_FALSE(memo->readBlock(block, true, std::nullopt).has_value() &&
                   memo->readBlock(block, true, std::nullopt)->text.size() > ff.size());
      (void)memo->readSIXBlock(block, 4096, 1);
    }
  }
  // The extension must not outweigh the content: none of these turns the bytes into a known kind.
  for (const auto* extension : {"", "dbf", "mpp", "dvr-ms", "xml", "wri", "wk1"})
    EXPECT_EQ(FileKind::detect(ff, extension, 4096).kind(), FileKind::Kind::unknown) << extension;
  EXPECT_FALSE(detectMPPVersion(ff).has_value());
  EXPECT_FALSE(RecordingInfo::fromASF(ff).has_value());
  EXPECT_THROW(ProjectXMLReader::read(ff, "ff"), ProjectXMLReader::Failure);
  EXPECT_THROW(RecordFilter::decodeJSON(ff), RecordFilterDecodingError);

  // The model's answer is checked before anything reads it.
  const ai::AISession session(std::make_shared<ai::FakeModel>(ff), "", std::chrono::seconds(5));
  try {
    session.generateJSON("q", ai::AISchema::object({ai::AIField("match", ai::AISchema::string())}), 200);
    ADD_FAILURE() << "an answer of 0xFF bytes was accepted";
  } catch (const ai::AIFailure& failure) {
    EXPECT_EQ(failure.kind, ai::AIFailure::Kind::decoding);
  }
  // One meter spans all the readers above; for 4,096 bytes the limit is 4,194,304 + 32,768 =
  // 4,227,072 bytes.
  EXPECT_LT(meter.peakGrowth(), allowance(ff.size()));
}

}  // namespace
}  // namespace vx
