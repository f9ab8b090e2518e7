/*
 * Checks how CodePage turns bytes into UTF-8 and how it picks a page: from a .cpg text, a language
 * driver byte or a guess at a sample. ICU is the yardstick for the single-byte pages: icuByte asks
 * it directly, and the tests state where decode departs from it. Other tests cover double-byte
 * text, where a conversion of the whole buffer and a byte-by-byte road have to agree, pages
 * without a converter, which decode as 1252, and decoding from several threads.
 */
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "TextKit/Text.h"
#include "VellumrixKit/Table/CodePage.h"

namespace vx {
namespace {

const std::string fffd = "\xEF\xBF\xBD";

// Takes ints because values above 0x7F would be narrowing errors in a list of signed chars, and
// builds a string so that zero bytes are kept.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// What ICU itself makes of one byte, or nothing when it refuses it.
std::optional<std::string> icuByte(const std::string& converterName, std::uint8_t byte) {
  // ICU calls return at once when status already holds a failure, so one check after the last call
  // covers opening, callback and conversion.
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(converterName.c_str(), &status);
  // By default ICU puts a substitute character in place of a byte it cannot map; stopping turns
  // that into a failure the caller can see.
  ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  UChar out[8];
  char in = static_cast<char>(byte);
  int32_t n = ucnv_toUChars(cnv, out, 8, &in, 1, &status);
  ucnv_close(cnv);
  if (U_FAILURE(status)) return std::nullopt;
  std::string s;
  icu::UnicodeString(out, n).toUTF8String(s);
  return s;
}

TEST(CodePage, AsciiDecodesAlikeInEveryPageEvenWithoutConverter) {
  std::string ascii;
  for (int b = 0; b < 0x80; ++b) ascii.push_back(static_cast<char>(b));
  // 620 and 895 have no converter, so decoding ASCII must not depend on one.
  for (std::int64_t n : {437, 620, 850, 895, 932, 1252, 65001, 10000, 4242}) {
    EXPECT_EQ(CodePage{n}.decode(ascii), ascii) << n;
  }
  EXPECT_EQ(CodePage{1252}.decode(""), "");
}

bool isWindowsPage(std::int64_t number) { return number == 874 || (number >= 1250 && number <= 1258); }

// The bytes a Windows page leaves undefined, read from ICU's table: it maps them to C1 controls
// or private-use characters (or refuses them).
std::set<int> windowsHoles(std::int64_t number) {
  std::set<int> holes;
  std::string name = CodePage{number}.converterName().value();
  for (int b = 0x80; b < 0x100; ++b) {
    auto icu = icuByte(name, static_cast<std::uint8_t>(b));
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu.value_or(""));
    UChar32 c = u.length() == 0 ? -1 : u.char32At(0);
    // In 1252, ICU maps 0x81 to the control U+0081, which falls in 0x80 to 0x9F and makes the byte
    // a hole.
    if (!icu || (c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF)) holes.insert(b);
  }
  return holes;
}

// Every offered single-byte page decodes every byte as ICU does, except where the rules
// override it: ASCII stays ASCII, the holes of the Windows pages and refused bytes become U+FFFD,
// and the few bytes that ICU's tables read otherwise than Windows are read as Windows does.
TEST(CodePage, SingleBytePagesFollowIcuExceptWhereOverridden) {
  std::map<std::int64_t, std::set<int>> holes;
  for (std::int64_t n : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) holes[n] = windowsHoles(n);
  // As many as Windows leaves undefined in each page, but 1253's 0xAA, which ICU reads as a
  // visible U+00AA.
  std::map<std::int64_t, std::size_t> counts{{874, 31}, {1250, 5},  {1251, 1}, {1252, 5},  {1253, 16},
                                             {1254, 7}, {1255, 23}, {1256, 0}, {1257, 12}, {1258, 9}};
  // Settles the yardstick first: if the ICU tables in use differ, the mismatch shows here by page,
  // before the bytes are compared.
  for (const auto& [n, count] : counts) EXPECT_EQ(holes[n].size(), count) << n;
  EXPECT_EQ(holes[1252], (std::set<int>{0x81, 0x8D, 0x8F, 0x90, 0x9D}));
  std::set<std::pair<std::int64_t, int>> readAsWindows;
  for (const CodePage& page : CodePage::all()) {
    // UTF-8 and the double-byte pages 932 to 950 are left out, since a high byte there need not be
    // a character by itself.
    if (page.number == 65001 || (page.number >= 932 && page.number <= 950)) continue;
    std::string name = page.converterName().value();
    for (int b = 0; b < 256; ++b) {
      auto byte = static_cast<std::uint8_t>(b);
      // A trailing high byte keeps the decoder off its all-ASCII road.
      std::string decoded = page.decode(bytes({b, 0xC0}));
      // The decoded tail is cut off by its own length: in 1252, 0x41 0xC0 decodes to three UTF-8
      // bytes and 0xC0 alone to two, which leaves "A".
      std::string got = decoded.substr(0, decoded.size() - page.decode(bytes({0xC0})).size());
      std::optional<std::string> icu = icuByte(name, byte);
      std::string expected = icu.value_or(fffd);
      if (b < 0x80) expected = std::string(1, static_cast<char>(b));
      if (isWindowsPage(page.number) && holes[page.number].count(b) > 0) expected = fffd;
      // Differences are collected, not failed one by one, so the final comparison catches an
      // override that is lost as well as one too many.
      if (got != expected) readAsWindows.emplace(page.number, b);
    }
  }
  // 0xE6 reads as U+00B5 in the five DOS pages listed with it, 0xAA as U+00AC in 852 and as U+FFFD
  // in 1253, as the next test spells out.
  EXPECT_EQ(readAsWindows,
            (std::set<std::pair<std::int64_t, int>>{
                {437, 0xE6}, {852, 0xAA}, {860, 0xE6}, {861, 0xE6}, {863, 0xE6}, {865, 0xE6}, {1253, 0xAA}}));
}

// Key bytes of the single-byte pages, as Windows reads them.
TEST(CodePage, KeyBytesReadAsWindowsReadsThem) {
  struct Case {
    std::int64_t page;
    int byte;
    char32_t character;
  };
  const Case cases[] = {
      {1252, 0x80, U'\u20AC'},
      {1252, 0x81, U'\uFFFD'},
      {1252, 0x9F, U'\u0178'},
      {1252, 0xE6, U'\u00E6'},
      {437, 0x80, U'\u00C7'},
      {437, 0xC9, U'\u2554'},
      {437, 0xE1, U'\u00DF'},
      {437, 0xE6, U'\u00B5'},
      {437, 0xFF, U'\u00A0'},
      {850, 0x9E, U'\u00D7'},
      {850, 0xD5, U'\u0131'},
      {850, 0xE6, U'\u00B5'},
      {1250, 0x8A, U'\u0160'},
      {1250, 0x81, U'\uFFFD'},
      {1250, 0xE6, U'\u0107'},
      {852, 0xAA, U'\u00AC'},
      {852, 0xA5, U'\u0105'},
      {852, 0xE6, U'\u0160'},
      {1251, 0x88, U'\u20AC'},
      {1251, 0x98, U'\uFFFD'},
      {1251, 0xE6, U'\u0436'},
      {866, 0xE6, U'\u0446'},
      {866, 0xF0, U'\u0401'},
      {866, 0xFC, U'\u2116'},
      {1253, 0xA2, U'\u0386'},
      {1253, 0xAA, U'\uFFFD'},
      {1253, 0xD2, U'\uFFFD'},
      {1253, 0xE6, U'\u03B6'},
      {737, 0x80, U'\u0391'},
      {737, 0xE6, U'\u03CC'},
      {1254, 0xD0, U'\u011E'},
      {1254, 0xFD, U'\u0131'},
      {857, 0x8D, U'\u0131'},
      {857, 0xE6, U'\u00B5'},
      {1257, 0xD0, U'\u0160'},
      {1257, 0xA1, U'\uFFFD'},
      {1255, 0xE0, U'\u05D0'},
      {1256, 0x81, U'\u067E'},
      {1256, 0xC7, U'\u0627'},
      {865, 0x9B, U'\u00F8'},
      {865, 0xE6, U'\u00B5'},
      {861, 0x8B, U'\u00D0'},
      {861, 0xE6, U'\u00B5'},
      {860, 0x84, U'\u00E3'},
      {860, 0xE6, U'\u00B5'},
      {863, 0x84, U'\u00C2'},
      {863, 0xE6, U'\u00B5'},
      {874, 0x80, U'\u20AC'},
      {874, 0xA1, U'\u0E01'},
      {874, 0xDB, U'\uFFFD'},
      // Pages a .cpg text may name, though the menu doesn't offer them.
      {862, 0xE6, U'\u00B5'},
      {864, 0x9F, U'\uFFFD'},
      {864, 0xD7, U'\uFEC1'},
      {864, 0xF1, U'\u0651'},
      {869, 0x88, U'\u00B7'},
      {869, 0xEF, U'\u0384'},
  };
  for (const Case& c : cases) {
    std::string expected;
    icu::UnicodeString(static_cast<UChar32>(c.character)).toUTF8String(expected);
    EXPECT_EQ(CodePage{c.page}.decode(bytes({c.byte})), expected) << c.page << " byte " << c.byte;
  }
  // A search for "µg" finds what a DOS table holds.
  EXPECT_EQ(CodePage{437}.decode(bytes({0xE6, 'g'})), "\u00B5g");
}

TEST(CodePage, DosAndThaiControlBytesAreNotSwapped) {
  for (std::int64_t n : {437, 850, 852, 857, 860, 861, 863, 865, 866, 737, 874}) {
    EXPECT_EQ(CodePage{n}.decode(bytes({0x1A, 0x1C, 0x7F, 0x41})).substr(0, 3), bytes({0x1A, 0x1C, 0x7F})) << n;
  }
  EXPECT_EQ(CodePage{437}.decode(bytes({0xC9, 0xCD, 0xBB})), "\u2554\u2550\u2557");
  EXPECT_EQ(CodePage{1252}.decode(bytes({0x80, 0x81, 0xE9, 0x9D})), "\u20AC" + fffd + "\u00E9" + fffd);
}

TEST(CodePage, ShiftJISKeepsItsSingleBytesAndRepairsPairs) {
  // 932 mixes one-byte and two-byte characters: 0x82 opens a pair, while 0xB1 stands by itself.
  const CodePage sjis{932};
  const std::string a = "\u3042";  // 82 A0
  // The whole buffer converts: ASCII bytes beside pairs stay themselves.
  EXPECT_EQ(sjis.decode(bytes({0x82, 0xA0, 0x1A, 0x7F, 0x5C})), a + bytes({0x1A, 0x7F, 0x5C}));
  // A lone lead byte at the end: what came before stays.
  EXPECT_EQ(sjis.decode(bytes({0x41, 0x82, 0xA0, 0x82})), "A" + a + fffd);
  // A refused byte in the middle costs one character; the pair after it still decodes.
  EXPECT_EQ(sjis.decode(bytes({0x82, 0xA0, 0xA0, 0x1C, 0x82, 0xA0})), a + fffd + "\x1C" + a);
  // Half-width katakana are single bytes.
  EXPECT_EQ(sjis.decode(bytes({0xB1, 0x1A})), "\uFF71\x1A");
  // The refused 0xFF changes the way the text is converted, yet the katakana and the 0x1A before
  // it must come out as they did without it.
  EXPECT_EQ(sjis.decode(bytes({0xB1, 0x1A, 0xFF})), "\uFF71\x1A" + fffd);
}

TEST(CodePage, LongDoubleByteTextsKeepPairsThatCrossTheConvertersPieces) {
  // These strings hide the helper bytes() inside this test.
  std::string bytes = "A", expected = "A";
  for (int k = 0; k < 40000; ++k) {
    // Each of the 40 extra 0x1A bytes moves the pairs after it by one: the first thousand start at
    // even offsets from 2, the next thousand at odd ones from 2003. With 80,041 bytes in all, a
    // cut at a fixed piece size can therefore fall inside a pair.
    bytes += k % 1000 == 0 ? "\x1A\x82\xA0" : "\x82\xA0";
    expected += k % 1000 == 0 ? "\x1A\u3042" : "\u3042";
  }
  EXPECT_EQ(CodePage{932}.decode(bytes), expected);
  // A damaged last byte sends the whole text down the byte-by-byte road, with the same result.
  EXPECT_EQ(CodePage{932}.decode(bytes + "\x82"), expected + fffd);
}

TEST(CodePage, AnyBytesDecodeToValidUTF8InEveryPage) {
  std::mt19937 random(7);
  // Includes pages without a converter and pages outside the menu, so the fallback is tried with
  // random bytes as well.
  std::vector<std::int64_t> pages = {620, 895, 4242, 65001, 20866, 28595};
  for (const CodePage& page : CodePage::all()) pages.push_back(page.number);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 39, so empty input and pairs cut off at the end can turn up too.
    std::string s(random() % 40, '\0');
    for (char& ch : s) ch = static_cast<char>(random());
    for (std::int64_t n : pages) {
      std::string decoded = CodePage{n}.decode(s);
      EXPECT_TRUE(text::isValidUTF8(decoded)) << n;
    }
  }
}

TEST(CodePage, UnavailablePagesFallBackTo1252) {
  EXPECT_FALSE(CodePage{620}.isAvailable());
  EXPECT_FALSE(CodePage{895}.isAvailable());
  // 0xE9 is é in 1252; decode gives a result for a page without a converter instead of failing.
  EXPECT_EQ(CodePage{895}.decode(bytes({0x41, 0xE9})), "A\u00E9");
}

TEST(CodePage, OfferedPagesAreTheTwentyFiveInMenuOrderAndAllOpen) {
  std::vector<std::int64_t> numbers;
  for (const CodePage& page : CodePage::all()) {
    numbers.push_back(page.number);
    EXPECT_TRUE(page.isAvailable()) << page.number;
  }
  EXPECT_EQ(numbers,
            (std::vector<std::int64_t>{1252, 437,  850, 65001, 1250, 852, 1251, 866, 1253, 737, 1254, 857,  1257,
                                       1255, 1256, 865, 861,   860,  863, 874,  932, 936,  949, 950,  10000}));
  EXPECT_EQ(CodePage{874}.converterName(), "windows-874");
  EXPECT_EQ(CodePage{10000}.converterName(), "macintosh");
  EXPECT_EQ(CodePage{620}.converterName(), std::nullopt);
}

TEST(CodePage, CpgTexts) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> page;
  };
  // Surrounding white space, letter case and prefixes such as CP or Windows- do not matter. A
  // number counts only if it names a usable page: 620 has no converter and is turned down, and a
  // run of digits too long for int64 gives nothing instead of overflowing.
  const Case cases[] = {
      {" utf-8 \r\n", 65001},
      {"UTF8", 65001},
      {"65001", 65001},
      {"oem", 437},
      {"ansi", 1252},
      {"Latin1", 1252},
      {"iso-8859-1", 1252},
      {"ISO88591", 1252},
      {"1252", 1252},
      {"CP1251", 1251},
      {"Windows-1251", 1251},
      {"866", 866},
      {"12", std::nullopt},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
      {"ISO-8859-5", std::nullopt},
      {"UTF-16", std::nullopt},
      {"620", std::nullopt},
      {"65002", std::nullopt},
      {"cp\u0661\u0662\u0665\u0662", std::nullopt},  // Arabic-Indic digits
      {"99999999999999999999999", std::nullopt},
      {"\xFF\xFE", std::nullopt},
      {"\xC3\xA9 1250", 1250},
  };
  for (const Case& c : cases) {
    std::optional<CodePage> page = CodePage::fromCPGText(c.text);
    EXPECT_EQ(page ? std::optional<std::int64_t>(page->number) : std::nullopt, c.page) << c.text;
  }
}

TEST(CodePage, LanguageDriverBytes) {
  int known = 0;
  std::set<std::int64_t> pages;
  for (int b = 0; b < 256; ++b) {
    if (auto page = CodePage::fromLanguageDriver(static_cast<std::uint8_t>(b))) {
      ++known;
      pages.insert(page->number);
    }
  }
  // 67 bytes lead to 29 pages, so some bytes share one: 0x03 and 0x57 both mean 1252.
  EXPECT_EQ(known, 67);
  EXPECT_EQ(pages.size(), 29u);
  EXPECT_EQ(CodePage::fromLanguageDriver(0x00), std::nullopt);
  EXPECT_EQ(CodePage::fromLanguageDriver(0x03)->number, 1252);
  EXPECT_EQ(CodePage::fromLanguageDriver(0x57)->number, 1252);
  EXPECT_EQ(CodePage::fromLanguageDriver(0x01)->number, 437);
  EXPECT_EQ(CodePage::fromLanguageDriver(0x37)->number, 850);
  // A driver byte may name a page without a converter, where a .cpg text of "620" gives nothing;
  // decoding with that page then falls back to 1252.
  EXPECT_EQ(CodePage::fromLanguageDriver(0x69)->number, 620);
  EXPECT_EQ(CodePage::fromLanguageDriver(0x7B)->number, 932);
  EXPECT_EQ(CodePage::fromLanguageDriver(0xC9)->number, 1251);
  EXPECT_EQ(CodePage::fromLanguageDriver(0x97)->number, 10029);
  EXPECT_EQ(CodePage::fromLanguageDriver(0xFF), std::nullopt);
}

TEST(CodePage, LatinScore) {
  EXPECT_EQ(CodePage::latinScore(""), 0);
  // An accented Latin letter earns 1, and 1 more beside another letter; signs and other non-ASCII
  // characters cost 3 each, and ASCII counts nothing. So "été" gives 2 + 2 = 4.
  EXPECT_EQ(CodePage::latinScore("plain"), 0);
  EXPECT_EQ(CodePage{1252}.decode(bytes({0xE9, 0x74, 0xE9})), "\u00E9t\u00E9");
  EXPECT_EQ(CodePage::latinScore(CodePage{1252}.decode(bytes({0xE9, 0x74, 0xE9}))), 4);
  EXPECT_EQ(CodePage::latinScore(CodePage{850}.decode(bytes({0xE9, 0x74, 0xE9}))), 4);
  // In 437 the byte 0xE9 is a Greek capital theta, so two of them cost 2 × 3 = 6.
  EXPECT_EQ(CodePage::latinScore(CodePage{437}.decode(bytes({0xE9, 0x74, 0xE9}))), -6);
  EXPECT_EQ(CodePage::latinScore("\u00C9"), 1);         // alone: no letter beside it
  EXPECT_EQ(CodePage::latinScore("\u00D7\u00F7"), -6);  // multiplication and division signs
  EXPECT_EQ(CodePage::latinScore("\u00E9\u00E9"), 4);   // each is the other's letter neighbour
  EXPECT_EQ(CodePage::latinScore("\uFFFD\u0250 \u00A0"), -9);
}

TEST(CodePage, GuessGivesOnlyTheFourLatinCandidates) {
  struct Case {
    std::string sample;
    bool dos;
    std::int64_t page;
  };
  // Valid UTF-8 with non-ASCII characters wins outright. The other rows agree with taking the best
  // latinScore and giving ties to the first of 437, 850, 1252 when the flag is set, or of 1252,
  // 850, 437 when it is not: 0x82 0x74 0x82 scores 4 in both DOS pages, so the flag picks 437 or
  // 850.
  const Case cases[] = {
      {"plain ascii", true, 437},
      {"plain ascii", false, 1252},
      {"", false, 1252},
      {"Gr\u00FC\u00DFe aus K\u00F6ln", true, 65001},
      {"Gr\u00FC\u00DFe aus K\u00F6ln", false, 65001},
      {bytes({0xE9, 0x74, 0xE9}), false, 1252},
      {bytes({0xE9, 0x74, 0xE9}), true, 850},
      {bytes({0x82, 0x74, 0x82}), true, 437},
      {bytes({0x82, 0x74, 0x82}), false, 850},
      // A box drawn around a DOS name: the frame costs 1252 more than it costs the DOS pages.
      {bytes({0xBA, 0x20, 0x4D, 0x81, 0x6C, 0x6C, 0x65, 0x72, 0x20, 0xBA}), true, 437},
      {bytes({0xBA, 0x20, 0x4D, 0x81, 0x6C, 0x6C, 0x65, 0x72, 0x20, 0xBA}), false, 850},
      // Nothing but a frame: no page scores well; 437 and 850 tie low, 1252 gets letters.
      {bytes({0xC9, 0xCD, 0xCD, 0xBB}), true, 1252},
      // Windows Latin text: its letters are signs and blocks in the DOS pages, whichever comes first.
      {"M" + bytes({0xFC}) + "ller Stra" + bytes({0xDF}) + "e K" + bytes({0xF6}) + "ln", false, 1252},
      {"M" + bytes({0xFC}) + "ller Stra" + bytes({0xDF}) + "e K" + bytes({0xF6}) + "ln", true, 1252},
  };
  for (const Case& c : cases) EXPECT_EQ(CodePage::guess(c.sample, c.dos).number, c.page) << c.sample;
  std::mt19937 random(21);
  for (int round = 0; round < 2000; ++round) {
    std::string sample(random() % 24, '\0');
    for (char& ch : sample) ch = static_cast<char>(random());
    // The flag alternates by round, and samples may be empty; the guess must still stay among the
    // four pages.
    std::int64_t page = CodePage::guess(sample, round % 2 == 0).number;
    EXPECT_TRUE(page == 437 || page == 850 || page == 1252 || page == 65001) << page;
  }
}

TEST(CodePage, Names) {
  EXPECT_EQ(CodePage{437}.name(), "DOS United States (437)");
  EXPECT_EQ(CodePage{895}.name(), "DOS Czech Kamenick\u00FD (895)");
  EXPECT_EQ(CodePage{65001}.name(), "Unicode UTF-8");
  EXPECT_EQ(CodePage{10029}.name(), "Mac Central Europe (10029)");
  EXPECT_EQ(CodePage{28595}.name(), "Code page 28595");
  // -(2^53 + 1) would lose its last digit on the way through a double, so the number has to be
  // printed as an integer.
  EXPECT_EQ(CodePage{-9007199254740993}.name(), "Code page -9007199254740993");
}

TEST(CodePage, DecodesFromManyThreadsAtOnce) {
  const std::string sample = bytes({0x82, 0xA0, 0x41, 0x82}) + bytes({0xE9, 0x1A});
  const std::string expected932 = CodePage{932}.decode(sample);
  const std::string expected850 = CodePage{850}.decode(sample);
  std::vector<std::thread> threads;
  // Atomic because eight threads count into it; the check itself is made once, after they have
  // ended.
  std::atomic<int> wrong = 0;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        if (CodePage{932}.decode(sample) != expected932 || CodePage{850}.decode(sample) != expected850) ++wrong;
      }
    });
  }
  // Joining is needed before the count is final, and a thread destroyed while still joinable would
  // end the program.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace vx
