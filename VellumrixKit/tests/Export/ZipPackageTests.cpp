/*
 * Checks a ZIP writer three ways: field by field against the format's layout, by following its
 * offsets from the directory back to the entries, and by handing the result to the system's unzip.
 * Content enters through add, or through beginEntry, appends to the returned buffer with
 * checksumWritten after each piece, and endEntry; finish then yields entries, directory and end
 * record as one buffer. A refusal past the byte limit is remembered by the package and surfaces as
 * a TableExport::Failure from finish.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "VellumrixKit/Export/TableExport.h"
#include "VellumrixKit/Export/ZipPackage.h"
#include "support/ExportTestSupport.h"

namespace vx {
namespace {

// Reads two bytes, low one first, so 21 00 gives 0x0021. Going through unsigned char stops a byte
// of 0x80 or more from sign-extending into the higher bits.
std::uint32_t u16(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}
std::uint32_t u32(std::string_view b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// A byte-at-a-time CRC over the package's own table, as a second route to compare with crc32.
// Starting from all ones and inverting at the end makes empty input give 0.
std::uint32_t crcByTable(std::string_view bytes) {
  const auto& table = ZipPackage::crcTable();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char ch : bytes) crc = (crc >> 8) ^ table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF];
  return ~crc;
}

TEST(ZipPackageTests, CrcTableAndZlibAgree) {
  const auto& table = ZipPackage::crcTable();
  EXPECT_EQ(table[0], 0u);
  EXPECT_EQ(table[1], 0x77073096u);
  EXPECT_EQ(table[255], 0x2D02EF8Du);
  EXPECT_EQ(ZipPackage::crc32(""), 0u);
  EXPECT_EQ(ZipPackage::crc32("123456789"), 0xCBF43926u);

  std::mt19937 random(7);
  std::string bytes;
  for (int i = 0; i < 100'000; ++i) bytes.push_back(static_cast<char>(random()));
  for (std::size_t length : {1u, 3u, 64u, 1000u, 100'000u}) {
    std::string_view part(bytes.data(), length);
    EXPECT_EQ(ZipPackage::crc32(part), crcByTable(part)) << length;
  }
}

TEST(ZipPackageTests, TableIsBuiltOnceUnderConcurrentFirstUse) {
  std::vector<const std::array<std::uint32_t, 256>*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot and the vector keeps its size, so no lock is needed; the
  // joins come before the slots are read.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &ZipPackage::crcTable(); });
  for (auto& t : threads) t.join();
  for (const auto* table : seen) EXPECT_EQ(table, seen[0]);
}

TEST(ZipPackageTests, OneEmptyEntryLaysOutEveryRecord) {
  ZipPackage zip;
  zip.add("a", "");
  ByteBuffer file = zip.finish();
  std::string_view b = file.view();
  // A 30-byte local header and a 46-byte directory record, each followed by the one-byte name,
  // then a 22-byte end record.
  ASSERT_EQ(b.size(), 31u + 47u + 22u);

  // Local header.
  EXPECT_EQ(b.substr(0, 4), std::string_view("PK\x03\x04", 4));
  EXPECT_EQ(u16(b, 4), 20u);
  EXPECT_EQ(u16(b, 6), 0x0800u);
  EXPECT_EQ(u16(b, 8), 0u);
  EXPECT_EQ(u16(b, 10), 0u);
  // A DOS date packs years since 1980, month and day into 7, 4 and 5 bits, so 0x0021 is 1 January
  // 1980.
  EXPECT_EQ(u16(b, 12), 0x0021u);
  EXPECT_EQ(u32(b, 14), 0u);
  EXPECT_EQ(u32(b, 18), 0u);
  EXPECT_EQ(u32(b, 22), 0u);
  EXPECT_EQ(u16(b, 26), 1u);
  EXPECT_EQ(u16(b, 28), 0u);
  EXPECT_EQ(b[30], 'a');

  // Central directory record.
  std::string_view c = b.substr(31);
  EXPECT_EQ(c.substr(0, 4), std::string_view("PK\x01\x02", 4));
  EXPECT_EQ(u16(c, 4), 20u);
  EXPECT_EQ(u16(c, 6), 20u);
  EXPECT_EQ(u16(c, 8), 0x0800u);
  EXPECT_EQ(u16(c, 12), 0u);
  EXPECT_EQ(u16(c, 14), 0x0021u);
  EXPECT_EQ(u16(c, 28), 1u);
  for (std::size_t at : {30u, 32u, 34u, 36u}) EXPECT_EQ(u16(c, at), 0u) << at;
  EXPECT_EQ(u32(c, 38), 0u);
  EXPECT_EQ(u32(c, 42), 0u);
  EXPECT_EQ(c[46], 'a');

  // End record.
  std::string_view e = b.substr(78);
  // One entry, and a directory of 0x2F = 47 bytes starting at 0x1F = 31. The explicit length is
  // needed because the literal contains zero bytes.
  EXPECT_EQ(e, std::string_view("PK\x05\x06\0\0\0\0\x01\0\x01\0\x2F\0\0\0\x1F\0\0\0\0\0", 22));
}

TEST(ZipPackageTests, OffsetsPointAtLocalHeadersAndUnzipAcceptsThePackage) {
  ZipPackage zip;
  zip.add("first.txt", "hello");
  zip.add("dir/second.xml", "<a/>");
  zip.add("empty", "");
  // Name lengths count UTF-8 bytes, ten here for nine characters, and 70,000 bytes of content need
  // a size field wider than 16 bits.
  zip.add("naïve.txt", std::string(70'000, 'x'));
  EXPECT_EQ(zip.entryCount(), 4);
  std::size_t bodySize = zip.body().size();
  ByteBuffer file = zip.finish();
  std::string_view b = file.view();

  std::size_t end = b.size() - 22;
  EXPECT_EQ(u32(b, end + 16), bodySize);
  EXPECT_EQ(u16(b, end + 8), 4u);
  std::size_t record = u32(b, end + 16);
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) {
    std::size_t nameLength = u16(b, record + 28);
    std::size_t local = u32(b, record + 42);
    EXPECT_EQ(b.substr(local, 4), std::string_view("PK\x03\x04", 4));
    EXPECT_EQ(b.substr(local + 30, nameLength), b.substr(record + 46, nameLength));
    EXPECT_EQ(u32(b, local + 14), u32(b, record + 16));
    std::string_view content = b.substr(local + 30 + nameLength, u32(b, local + 18));
    EXPECT_EQ(ZipPackage::crc32(content), u32(b, record + 16));
    names.emplace_back(b.substr(record + 46, nameLength));
    // Records carry neither extra field nor comment, so the next one starts right after the name;
    // four steps must land on the end record.
    record += 46 + nameLength;
  }
  EXPECT_EQ(record, end);
  EXPECT_EQ(names, (std::vector<std::string>{"first.txt", "dir/second.xml", "empty", "naïve.txt"}));

  testing::TempFolder folder;
  testing::writeFile(folder / "p.zip", b);
  auto tested = testing::runCommand("unzip -t " + testing::shellQuoted(folder / "p.zip"));
  EXPECT_EQ(tested.status, 0) << tested.output;
  EXPECT_NE(tested.output.find("No errors detected"), std::string::npos) << tested.output;
  auto second = testing::runCommand("unzip -p " + testing::shellQuoted(folder / "p.zip") + " dir/second.xml");
  EXPECT_EQ(second.output, "<a/>");
}

TEST(ZipPackageTests, ContentWrittenInPlaceGivesTheSameBytesAsAdd) {
  std::string content;
  for (int i = 0; i < 300'000; ++i) content += static_cast<char>('a' + i % 26);

  ZipPackage added;
  added.add("x", "1");
  added.add("sheet.xml", content);
  ZipPackage inPlace;
  inPlace.add("x", "1");
  ByteBuffer& out = inPlace.beginEntry("sheet.xml");
  // Five pieces, the last of 19,996 bytes, so the running checksum has to carry over from one
  // piece to the next.
  for (std::size_t at = 0; at < content.size(); at += 70'001) {
    out.append(std::string_view(content).substr(at, 70'001));
    inPlace.checksumWritten();
  }
  inPlace.endEntry();
  EXPECT_EQ(inPlace.finish().view(), added.finish().view());
}

// The limit counts the body, the new content, the directory and a 4,096-byte margin.
TEST(ZipPackageTests, AnEntryPastTheLimitRefusesItAndEveryLaterOne) {
  auto sizesAfterOneEntry = [] {
    ZipPackage zip;
    zip.add("a", "12345");
    return std::pair(zip.body().size(), zip.directory().size());
  };
  auto [body, directory] = sizesAfterOneEntry();
  // With the layout above this is 36 + 100 + 47 + 4,096 = 4,279 bytes: the second entry just fits,
  // and one byte less must refuse it.
  std::int64_t exact = static_cast<std::int64_t>(body + 100 + directory) + ZipPackage::headerMargin;

  ZipPackage fits(exact);
  fits.add("a", "12345");
  fits.add("b", std::string(100, 'b'));
  EXPECT_FALSE(fits.tooLarge());
  EXPECT_EQ(fits.entryCount(), 2);
  EXPECT_NO_THROW(fits.finish());

  for (bool inPlace : {false, true}) {
    ZipPackage zip(exact - 1);
    zip.add("a", "12345");
    if (inPlace) {
      // Content goes into the buffer before its full size is known, so the refusal falls to
      // endEntry, and the body must end up at its earlier size.
      zip.beginEntry("b").append(std::string(100, 'b'));
      zip.endEntry();
    } else {
      zip.add("b", std::string(100, 'b'));
    }
    EXPECT_TRUE(zip.tooLarge());
    zip.add("c", "");  // small, but refused all the same
    EXPECT_EQ(zip.entryCount(), 1);
    EXPECT_EQ(zip.body().size(), body);
    try {
      zip.finish();
      ADD_FAILURE() << "finish should fail";
    } catch (const TableExport::Failure& failure) {
      EXPECT_EQ(failure, TableExport::Failure(TableExport::Failure::tooLarge));
    }
  }
}

TEST(ZipPackageTests, TheDefaultLimitIsJustUnderFourGiB) {
  ZipPackage zip;
  // That is 2^32 - 1, the largest 32-bit size or offset, less 1 MiB.
  EXPECT_EQ(zip.byteLimit(), 4'293'918'719);
  EXPECT_FALSE(zip.tooLarge());
  EXPECT_EQ(zip.entryCount(), 0);
}

}  // namespace
}  // namespace vx
