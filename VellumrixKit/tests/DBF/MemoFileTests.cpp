/*
 * Tests how MemoFile turns memo images into text, binary sizes or nothing, for the dbt, fpt and
 * smt styles. Each image is built in memory, either byte by byte or by a TestSupport writer that
 * also reports the block numbers it used. The open helper parses the header, which settles the
 * block size and the dBase layout, and reads then go by block number. readBlock serves dbt and
 * fpt, readSIXBlock serves smt, and using one on the other's file yields nullopt. A refused read
 * is nullopt, which is distinct from an empty text.
 */
#include <gtest/gtest.h>

#include "VellumrixKit/DBF/MemoFile.h"
#include "TestSupport/TableWriter.h"

namespace vx {
namespace {

using Content = MemoFile::Content;
using Style = MemoFile::Style;
using testing::be32;
using testing::le16;
using testing::le32;

// For images whose header must be accepted. Headers that should be refused are tested with
// MemoFile::open directly, since this helper dereferences the result.
MemoFile open(std::string bytes, Style style) {
  auto memo = MemoFile::open(FileBytes(std::move(bytes)), style);
  EXPECT_TRUE(memo.has_value());
  return *memo;
}

// The length stays at size only while the field fits, so keep at + bytes.size() within it: replace
// would otherwise lengthen the string and change the header size under test.
std::string withAt(std::size_t size, std::size_t at, const std::string& bytes) {
  std::string s(size, '\0');
  s.replace(at, bytes.size(), bytes);
  return s;
}

TEST(MemoFileTests, HeaderSizesAndBlockSizes) {
  // One byte short of the smallest accepted header: 512 bytes for dbt, 8 for fpt and smt, as the
  // sizes below show.
  EXPECT_FALSE(MemoFile::open(FileBytes(std::string(511, '\0')), Style::dbt));
  EXPECT_FALSE(MemoFile::open(FileBytes(std::string(7, '\0')), Style::fpt));
  EXPECT_FALSE(MemoFile::open(FileBytes(std::string(7, '\0')), Style::smt));

  struct Case {
    std::string bytes;
    Style style;
    std::int64_t blockSize;
    bool dBase4;
  };
  // Each style keeps its block size elsewhere: dbt in a little-endian 16-bit field at 20, fpt
  // big-endian at 6 (00 40 is 64), smt little-endian 32-bit at 4. Values that are refused fall
  // back to a default instead of failing. In a dbt header 100 gives 512 yet still marks the dBase
  // IV layout, while 0 does not. For smt 196,608 is accepted, but 196,640, one step of 32 more,
  // falls back to 32.
  for (const auto& c : std::vector<Case>{
           {withAt(512, 20, le16(0)), Style::dbt, 512, false},
           {withAt(512, 20, le16(1024)), Style::dbt, 1024, true},
           {withAt(512, 20, le16(100)), Style::dbt, 512, true},
           {withAt(8, 6, std::string("\x00\x40", 2)), Style::fpt, 64, false},
           {withAt(8, 6, std::string(2, '\0')), Style::fpt, 512, false},
           {withAt(8, 4, le32(0)), Style::smt, 32, false},
           {withAt(8, 4, le32(196'608)), Style::smt, 196'608, false},
           {withAt(8, 4, le32(196'640)), Style::smt, 32, false},
           {withAt(8, 4, le32(1024)), Style::smt, 1024, false},
       }) {
    auto m = open(c.bytes, c.style);
    EXPECT_EQ(m.blockSize(), c.blockSize);
    EXPECT_EQ(m.dBase4Layout(), c.dBase4);
  }
}

TEST(MemoFileTests, FoxProBlocks) {
  // The number before each payload is the block's stored type. The second argument of readBlock
  // says whether the field wants text, so the same type 0 block gives "raw" or a binary of 3
  // bytes.
  auto image = testing::fptFile(64, {{1, "Hello"}, {0, "raw"}, {2, "picture"}, {3, "odd"}});
  auto m = open(image.bytes, Style::fpt);
  EXPECT_EQ(m.readBlock(image.blocks[0], true, std::nullopt), Content::ofText("Hello"));
  EXPECT_EQ(m.readBlock(image.blocks[1], true, std::nullopt), Content::ofText("raw"));
  EXPECT_EQ(m.readBlock(image.blocks[1], false, std::nullopt), Content::ofBinary(3));
  EXPECT_EQ(m.readBlock(image.blocks[2], false, std::nullopt), Content::ofBinary(7));
  EXPECT_EQ(m.readBlock(image.blocks[3], true, std::nullopt), std::nullopt);  // unknown type
  EXPECT_EQ(m.readBlock(0, true, std::nullopt), std::nullopt);
  EXPECT_EQ(m.readBlock(-1, true, std::nullopt), std::nullopt);
  EXPECT_EQ(m.readBlock(std::int64_t{1} << 60, true, std::nullopt), std::nullopt);  // block × size overflows
  // A block that starts 7 bytes before the end cannot hold its header.
  std::string shortTail = image.bytes + std::string(57, '\0') + "1234567";
  auto tail = open(shortTail, Style::fpt);
  EXPECT_EQ(tail.readBlock(static_cast<std::int64_t>(image.bytes.size() / 64) + 1, true, std::nullopt), std::nullopt);
}

TEST(MemoFileTests, FoxProLengthsPastTheFileOrTheSpanGiveNothing) {
  std::string bytes(64, '\0');
  // Low byte of the big-endian block size at offset 6, so block 1 starts at byte 64, right after
  // this header.
  bytes[7] = 64;
  bytes += be32(1) + be32(100) + std::string(56, 'x');  // claims 100 bytes, 56 follow
  auto m = open(bytes, Style::fpt);
  EXPECT_EQ(m.readBlock(1, true, std::nullopt), std::nullopt);

  auto image = testing::fptFile(64, {{1, std::string(100, 'a')}, {1, "b"}});
  auto two = open(image.bytes, Style::fpt);
  std::int64_t first = image.blocks[0];
  // With no next block given, only the end of the file bounds the read. The 8-byte header and 100
  // bytes of text take 108 bytes, so this entry spans two blocks of 64.
  EXPECT_EQ(two.readBlock(first, true, std::nullopt)->text.size(), 100u);
  // The next referenced block bounds the span: 1 block of 64 cannot hold 100 bytes.
  EXPECT_EQ(two.readBlock(first, true, first + 1), std::nullopt);
  EXPECT_EQ(two.readBlock(first, true, first), Content::ofText(std::string(100, 'a')));  // not after it: ignored
}

TEST(MemoFileTests, DBaseFourBlocks) {
  // The closing 0x1A is part of the stored bytes but not of the text that is read back.
  auto image = testing::dbt4File(512, {"Hello\x1A", "", "bin"});
  auto m = open(image.bytes, Style::dbt);
  EXPECT_EQ(m.readBlock(image.blocks[0], true, std::nullopt), Content::ofText("Hello"));
  // A block of length zero is content, so it must come back as an empty text and not as nullopt.
  EXPECT_EQ(m.readBlock(image.blocks[1], true, std::nullopt), Content::ofText(""));
  EXPECT_EQ(m.readBlock(image.blocks[1], false, std::nullopt), Content::ofBinary(0));
  EXPECT_EQ(m.readBlock(image.blocks[2], false, std::nullopt), Content::ofBinary(3));

  std::string bad = image.bytes;
  // The length sits 4 bytes into the block and counts the 8-byte block header too, so 7 would
  // leave a payload of -1 bytes.
  bad.replace(image.blocks[2] * 512 + 4, 4, le32(7));  // stored length below its own header
  EXPECT_EQ(open(bad, Style::dbt).readBlock(image.blocks[2], true, std::nullopt), std::nullopt);
  bad.replace(image.blocks[2] * 512 + 4, 4, le32(100'000));
  EXPECT_EQ(open(bad, Style::dbt).readBlock(image.blocks[2], true, std::nullopt), std::nullopt);
}

TEST(MemoFileTests, DBaseThreeTextsEndAtTheirTerminator) {
  auto image = testing::dbt3File({"Hello\x1A\x1A", std::string("no end"), "last one"});
  auto m = open(image.bytes, Style::dbt);
  // Reading stops at the first 0x1A. The binary size below excludes the terminators as well: 5,
  // not 7.
  EXPECT_EQ(m.readBlock(1, true, std::nullopt), Content::ofText("Hello"));
  EXPECT_EQ(m.readBlock(1, false, std::nullopt), Content::ofBinary(5));
  // No terminator, and the next referenced block comes before the end of the file.
  EXPECT_EQ(m.readBlock(2, true, 3), std::nullopt);
  EXPECT_EQ(m.readBlock(2, false, 3), std::nullopt);
  // No terminator, running to the end of the file: all of it.
  EXPECT_EQ(m.readBlock(3, true, std::nullopt), Content::ofText("last one"));
}

TEST(MemoFileTests, LongTextsAreCutNeverRefused) {
  // Must stay above MemoFile::textLimit, or nothing would be cut and the size checks would fail.
  const std::size_t tenMB = 10'000'000;
  auto fpt = testing::fptFile(512, {{1, std::string(tenMB, 'x')}});
  auto content = open(fpt.bytes, Style::fpt).readBlock(1, true, std::nullopt);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->text.size(), static_cast<std::size_t>(MemoFile::textLimit));

  // dBase III without a terminator in its first 8 MiB, followed by more blocks: a text is cut,
  // a binary field keeps the rule that gives nothing.
  auto dbt = testing::dbt3File({std::string(tenMB, 'y'), "next\x1A"});
  auto m = open(dbt.bytes, Style::dbt);
  content = m.readBlock(1, true, dbt.blocks[1]);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->text.size(), static_cast<std::size_t>(MemoFile::textLimit));
  EXPECT_EQ(m.readBlock(1, false, dbt.blocks[1]), std::nullopt);

  std::string six(32, '\0');
  // Block size 32 makes the 32-byte header exactly block 0, so the text starts at block 1 with no
  // block header of its own.
  six.replace(4, 4, le32(32));
  six += std::string(tenMB, 'z');
  auto smt = open(six, Style::smt);
  EXPECT_EQ(smt.readSIXBlock(1, tenMB, 1)->text.size(), static_cast<std::size_t>(MemoFile::textLimit));
}

TEST(MemoFileTests, SixDriverBlocks) {
  std::string bytes(32, '\0');
  bytes.replace(4, 4, le32(32));
  bytes += "Hello, SIX" + std::string(22, '\0');
  auto m = open(bytes, Style::smt);
  // Arguments are block, length and type. The length comes from the caller and not from the file,
  // so asking for 5 gives just "Hello". Type 1 reads as text, type 2 as binary.
  EXPECT_EQ(m.readSIXBlock(1, 10, 1), Content::ofText("Hello, SIX"));
  EXPECT_EQ(m.readSIXBlock(1, 5, 1), Content::ofText("Hello"));
  EXPECT_EQ(m.readSIXBlock(1, 32, 2), Content::ofBinary(32));
  // The file is 64 bytes and block 1 starts at 32, so 32 bytes reach exactly to the end and 33 go
  // one past it.
  EXPECT_EQ(m.readSIXBlock(1, 33, 1), std::nullopt);
  EXPECT_EQ(m.readSIXBlock(0, 1, 1), std::nullopt);
  EXPECT_EQ(m.readSIXBlock(1, -1, 1), std::nullopt);
  EXPECT_EQ(m.readSIXBlock(3, 0, 1), std::nullopt);  // starts beyond the end
  // Block 2 starts exactly at the end of the file, which is still valid for a length of zero.
  EXPECT_EQ(m.readSIXBlock(2, 0, 1), Content::ofText(""));
  EXPECT_EQ(m.readBlock(1, true, std::nullopt), std::nullopt);  // not an smt read
  auto fpt = open(testing::fptFile(64, {{1, "x"}}).bytes, Style::fpt);
  EXPECT_EQ(fpt.readSIXBlock(1, 1, 1), std::nullopt);
}

}  // namespace
}  // namespace vx
