// The user's words for core values and errors, one table per function, numbers in en_US.

#include <gtest/gtest.h>

#include <thread>

#include "Vellumrix/Model/AtomicSave.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Model/UserTexts.h"
#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/FileReadError.h"
#include "VellumrixKit/Export/SQLiteExport.h"
#include "VellumrixKit/Export/TableExport.h"
#include "VellumrixKit/Plan/ProjectXMLReader.h"
#include "support/ModelTestSupport.h"

namespace vx {
namespace {

// Wraps a concrete error as the std::exception_ptr that the message functions take, without a
// throw and catch in each test. make_exception_ptr stores the static type E, so pass the error as
// its own type: handed over through a base reference, it would be sliced to the base.
template <typename E>
std::exception_ptr error(E e) {
  return std::make_exception_ptr(std::move(e));
}

TEST(UserTextsTests, PlaceholdersFillInOrderWithNumbersGroupedForTheLocale) {
  // %@ takes a string, %lld takes an integer and groups it, and %% prints a single percent sign
  // without using up an argument.
  EXPECT_EQ(formatText("%@ has %lld rows, %lld%% done", {"T", 1'048'575, 5}), "T has 1,048,575 rows, 5% done");
  // Two placeholders but one argument: the one left over becomes empty text, so the result keeps
  // its trailing space.
  EXPECT_EQ(formatText("%lld and %@", {-32'767}), "-32,767 and ");
  EXPECT_EQ(groupedInteger(999), "999");
  // The locale groups; the digits stay 0–9 whatever its own are.
  for (const auto& [locale, grouped, size] : {std::tuple{"de_DE", "1.048.575", "1,2 MB"},
                                              {"ar_EG", "1,048,575", "1.2 MB"},
                                              {"fa_IR", "1,048,575", "1.2 MB"},
                                              {"hi_IN", "10,48,575", "1.2 MB"}}) {
    // The locale is shared state that later calls read, so it has to be set before the two checks
    // below.
    setTextLocale(locale);
    // Group sizes come from the locale too: hi_IN takes the last three digits and then pairs, so
    // 1048575 reads 10,48,575.
    EXPECT_EQ(groupedInteger(1'048'575), grouped) << locale;
    // The decimal sign follows the locale as well, hence the comma in the German size.
    EXPECT_EQ(byteCountText(1'200'000), size) << locale;
  }
  // Puts back the locale that the numbers in the rest of the file are written for. The EXPECT
  // checks above don't end the test when they fail, so this line is still reached.
  setTextLocale("en_US");
  EXPECT_EQ(groupedInteger(1'048'575), "1,048,575");
  // Units step by 1000, not 1024, and the decimals grow with the unit: none for KB, one for MB,
  // two for GB, with a trailing zero dropped. Rounding can move a size up a unit: 999,499 bytes is
  // 999.499 KB and shows as 999 KB, while 999,600 would round to 1000 KB and so shows as 1 MB.
  struct Case {
    std::int64_t bytes;
    const char* text;
  } sizes[] = {{0, "0 bytes"},        {1, "1 byte"},     {999, "999 bytes"},
               {1000, "1 KB"},        {12'400, "12 KB"}, {999'499, "999 KB"},
               {1'200'000, "1.2 MB"}, {999'600, "1 MB"}, {3'456'000'000, "3.46 GB"}};
  for (const auto& c : sizes) EXPECT_EQ(byteCountText(c.bytes), c.text) << c.bytes;
  // A lone E9 byte is é in Latin-1 but not valid UTF-8, so it shows as the replacement character.
  // The dot after it isn't a hex digit, which is what ends the escape in the literal.
  EXPECT_EQ(fileNameText("/x/caf\xE9.dbf"), "caf\uFFFD.dbf");
}

TEST(UserTextsTests, NamesNoFileCanHaveShowTheirStartOnly) {
  // 255 bytes is the longest name shown whole; one byte more and the ellipsis appears.
  const std::string a255(255, 'a');
  // The limit counts bytes of the name as stored. With 254 a's in front, the two-byte é would end
  // at byte 256, so it is left out whole. The single bad byte ends at 255 and stays, and its
  // replacement character may then take the shown text past 255 bytes.
  struct Case {
    std::string path;
    std::string name;
  } cases[] = {
      {"/x/" + a255, a255},
      {"/x/" + a255 + "b", a255 + "\u2026"},
      {"/x/" + a255.substr(1) + "\xC3\xA9.dbf", a255.substr(1) + "\u2026"},  // é not split
      {"/x/" + a255.substr(1) + "\xE9.dbf", a255.substr(1) + "\uFFFD\u2026"},
      {"/x/" + std::string(128 * 1024, 'n'), std::string(255, 'n') + "\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(fileNameText(c.path), c.name) << c.path.size();
  // Whole paths get a larger limit of 4096 bytes. The slash and 4095 letters fit exactly; an
  // ellipsis would have made the size 4099.
  EXPECT_EQ(pathText("/" + std::string(4095, 'p')).size(), 4096u);
  EXPECT_EQ(pathText("/" + std::string(8000, 'p')), "/" + std::string(4095, 'p') + "\u2026");
}

TEST(UserTextsTests, CellsShowInTheGridOnOneLineAndWholeInTheInspector) {
  struct Case {
    CellValue cell;
    std::string grid;
    std::string inspector;
  };
  // The grid skips leading line breaks, shows the first line that has text and adds " …" when
  // there was more; text made of breaks alone leaves just that mark. A lone U+2028 doesn't cause a
  // cut, yet where a newline is present the line can already end at an earlier U+2029. Numbers
  // show the text they were read with, so 1234.50 keeps its zero, and integers aren't grouped as
  // counts are.
  const std::vector<Case> cases = {
      {CellValue::ofText("Line one\nLine two"), "Line one \u2026", "Line one\nLine two"},
      {CellValue::ofText("\n\nSecond\r\nThird"), "Second \u2026", "\n\nSecond\r\nThird"},
      {CellValue::ofText("\r\n\u2028"), " \u2026", "\r\n\u2028"},
      {CellValue::ofText("a\u2028b"), "a\u2028b", "a\u2028b"},
      {CellValue::ofText("one\u2029two\nthree"), "one \u2026", "one\u2029two\nthree"},
      {CellValue::ofBool(true), "Yes", "Yes"},
      {CellValue::ofBool(false), "No", "No"},
      {CellValue::ofBinary(1'200'000), "(object, 1.2 MB)", "(object, 1.2 MB)"},
      {CellValue::ofUnreadable("memo"), "(in the memo file)", "(in the memo file)"},
      {CellValue::ofUnreadable("value"), "(damaged value)", "(damaged value)"},
      {CellValue::ofUnreadable("block"), "(damaged memo)", "(damaged memo)"},
      {CellValue::ofUnreadable("changed"), "(changed on disk)", "(changed on disk)"},
      {CellValue::null(), "", ""},
      {CellValue::ofNumber(1234.5, "1234.50"), "1234.50", "1234.50"},
      {CellValue::ofInteger(1234567), "1234567", "1234567"},
      {CellValue::ofDate(DayDate{2024, 2, 29}), "2024-02-29", "2024-02-29"},
  };
  for (const auto& c : cases) {
    // The flag picks the form: true for the one-line grid, false for the inspector.
    EXPECT_EQ(displayText(c.cell, true), c.grid) << c.cell.text();
    EXPECT_EQ(displayText(c.cell, false), c.inspector) << c.cell.text();
  }
  // Longer than the 2048 characters a grid cell shows, with no line break to cut at.
  std::string longLine(3000, 'a');
  std::string cutLine = longLine.substr(0, 2048).append(" \u2026");
  EXPECT_EQ(displayText(CellValue::ofText(longLine), true), cutLine);
  // Cut for length and for a second line at once, the text still gets a single ellipsis.
  EXPECT_EQ(displayText(CellValue::ofText(longLine + "\nmore"), true), cutLine);
  EXPECT_EQ(displayText(CellValue::ofText(longLine + "\nmore"), false), longLine + "\nmore");
  // Each accented letter is an e plus a combining mark: two code points, three bytes, one visible
  // character. The limit counts visible characters, so 2048 of them, 6144 bytes, must survive. A
  // limit in bytes or code points would cut earlier and could part a letter from its accent.
  std::string accents;
  for (int i = 0; i < 2100; ++i) accents += "e\u0301";
  EXPECT_EQ(displayText(CellValue::ofText(accents), true), accents.substr(0, 2048 * 3) + " \u2026")
      << "cut at whole characters";
}

TEST(UserTextsTests, FilterConditionsSummariseWithTheColumnName) {
  // Conditions refer to these by index, and the kind affects the wording: "t" becomes Yes for the
  // boolean column but stays "t" for the text one.
  std::vector<ColumnInfo> columns = {
      {"Paid", ColumnKind::boolean, ""}, {"Amount", ColumnKind::number, ""}, {"Name", ColumnKind::text, ""}};
  using Op = RecordFilter::Op;
  // Boolean input that reads as neither yes nor no is shown as typed. An index outside the three
  // columns, 7 or -1, gives "?" in place of a name, and a between without its second value ends
  // after "to ". Comparisons show their value without quotation marks.
  struct Case {
    std::int64_t column;
    Op op;
    std::string value;
    std::optional<std::string> value2;
    std::string expected;
  } cases[] = {
      {0, Op::equals, "t", std::nullopt, "Paid is “Yes”"},
      {0, Op::notEquals, "no", std::nullopt, "Paid isn’t “No”"},
      {0, Op::equals, "maybe", std::nullopt, "Paid is “maybe”"},
      {2, Op::equals, "t", std::nullopt, "Name is “t”"},
      {2, Op::contains, "ar", std::nullopt, "Name contains “ar”"},
      {2, Op::startsWith, "A", std::nullopt, "Name starts with “A”"},
      {1, Op::greaterThan, "100", std::nullopt, "Amount > 100"},
      {1, Op::lessThan, "5", std::nullopt, "Amount < 5"},
      {1, Op::atLeast, "5", std::nullopt, "Amount \u2265 5"},
      {1, Op::atMost, "5", std::nullopt, "Amount \u2264 5"},
      {1, Op::between, "1", "9", "Amount from 1 to 9"},
      {1, Op::between, "1", std::nullopt, "Amount from 1 to "},
      {7, Op::isEmpty, "", std::nullopt, "? is empty"},
      {-1, Op::isNotEmpty, "", std::nullopt, "? isn’t empty"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summary(RecordFilter::Condition{c.column, c.op, c.value, c.value2}, columns), c.expected);
  }
}

TEST(UserTextsTests, KindsFlavorsVersionsAndCodePagesHaveTheirNames) {
  EXPECT_EQ(displayName(FileKind::dbf(DBFFlavor::dBase3)), "dBase III table");
  EXPECT_EQ(displayName(FileKind::dbf(DBFFlavor::clipperSix)), "Clipper (SIX driver) table");
  // Without a known version the name falls back to the product alone.
  EXPECT_EQ(displayName(FileKind::access(std::nullopt)), "Microsoft Access database");
  EXPECT_EQ(displayName(FileKind::access(AccessVersion::jet3)), "Microsoft Access 97 (Jet 3)");
  EXPECT_EQ(displayName(FileKind::access(AccessVersion::jet4)), "Microsoft Access 2000\u20132003 (Jet 4)");
  EXPECT_EQ(displayName(FileKind::other(OtherFormat::windowsMedia)), "Windows Media file (.wmv/.wma)");
  EXPECT_EQ(displayName(FileKind::of(FileKind::Kind::mediaCenterDVRMS)), "Windows Media Center recording (.dvr-ms)");
  EXPECT_EQ(displayName(FileKind::of(FileKind::Kind::unknown)), "Unknown file");
  EXPECT_EQ(displayName(AccessVersion::ace17), "Access 2019 or later (ACE 17)");
  // The flavor by itself, without the word "table" that the name of a dBase file kind ends with.
  EXPECT_EQ(localizedName(DBFFlavor::visualFoxPro), "Visual FoxPro");

  // The tint can't be worked out from the label alone: both "Opens now" kinds have their own
  // color, indigo for tables and teal for plans, while the "Recognised" rows share orange and the
  // "Not supported" rows gray.
  struct KindCase {
    FileKind kind;
    const char* support;
    Tint tint;
  } kinds[] = {
      {FileKind::dbf(DBFFlavor::foxPro), "Opens now", Tint::indigo},
      {FileKind::of(FileKind::Kind::projectXML), "Opens now", Tint::teal},
      {FileKind::access(AccessVersion::ace12), "Recognised", Tint::orange},
      {FileKind::of(FileKind::Kind::projectMPP), "Recognised", Tint::orange},
      {FileKind::of(FileKind::Kind::mediaCenterWTV), "Recognised", Tint::orange},
      {FileKind::other(OtherFormat::excel97), "Not supported", Tint::gray},
      {FileKind::of(FileKind::Kind::unknown), "Not supported", Tint::gray},
  };
  for (const auto& c : kinds) {
    EXPECT_EQ(supportLabel(c.kind), c.support) << c.kind.title();
    EXPECT_EQ(tint(c.kind), c.tint) << c.kind.title();
  }

  EXPECT_EQ(displayName(CodePage{437}), "DOS United States (437)");
  EXPECT_EQ(displayName(CodePage{895}), "DOS Czech Kamenick\u00FD (895)");
  EXPECT_EQ(displayName(CodePage{10029}), "Mac Central Europe (10029)");
  EXPECT_EQ(displayName(CodePage{65001}), "Unicode UTF-8");
  // A page without a name of its own falls back to its bare number, which must not pass through
  // the grouping used for counts, or it would read 1,200.
  EXPECT_EQ(displayName(CodePage{1200}), "Code page 1200") << "a number that names, not counts";
  EXPECT_EQ(displayName(CodePageSource::fromLanguageDriver(0x57)), "from the file");
  EXPECT_EQ(displayName(CodePageSource::cpgFile()), "from its .cpg file");
  EXPECT_EQ(displayName(CodePageSource::guessed()), "guessed");
  EXPECT_EQ(displayName(CodePageSource::chosen()), "your choice");
  // Comparing whole vectors pins the order of the columns as well as their titles.
  EXPECT_EQ(planColumnTitles(),
            (std::vector<std::string>{"ID", "WBS", "Task Name", "Duration (days)", "Start", "Finish", "% Complete",
                                      "Predecessors", "Resources", "Outline Level", "Notes"}));
}

TEST(UserTextsTests, NotesAndPlanBannersFillTheirNumbers) {
  // Counts are grouped, but code page 10008 isn't, and file names go in as given. Singular and
  // plural are chosen for each number separately: countStale(1, 3) gives "1 record", "3 follow"
  // and "All 3 are shown", while countStale(4, 1) gives "4 records", "1 follows" and "It's shown".
  struct Case {
    DBFNote note;
    std::string expected;
  } cases[] = {
      {DBFNote::truncated(12'000, 1'500),
       "The header promises 12,000 records but the file holds 1,500: it looks cut short (an interrupted copy?). The "
       "records that are there are shown."},
      {DBFNote::countMissing(3), "The header’s record count was 0, but 3 records follow it. They’re shown."},
      {DBFNote::memoMissing("DBT"),
       "Long text (memo) fields are kept in a separate file, DBT, which isn’t next to this table. Copy it into the "
       "same "
       "folder, then choose Reload."},
      {DBFNote::memoNeedsAccess("PEOPLE.FPT"),
       "Long text (memo) fields are kept in PEOPLE.FPT next to this table, but Vellumrix may not read it. Check its "
       "permissions, or choose a folder that holds a copy Vellumrix can read."},
      {DBFNote::codePageUnavailable(10008),
       "The table says it uses code page 10008, which Vellumrix can’t decode. A close one was used; pick another from "
       "Code Page if letters look wrong."},
      {DBFNote::recordLengthFixed(40, 52),
       "The header gives a record length of 40 bytes, shorter than the fields it lists. Vellumrix used the fields’ "
       "total, 52 bytes, which fits the file."},
      {DBFNote::countStale(10, 2'048),
       "The header counts 10 records, but 2,048 follow it (the program that wrote it didn’t update the count). All "
       "2,048 are shown."},
      // A count of one reads "1 record"; the verb follows it.
      {DBFNote::truncated(1, 0),
       "The header promises 1 record but the file holds 0: it looks cut short (an interrupted copy?). The records "
       "that are there are shown."},
      {DBFNote::countMissing(1), "The header’s record count was 0, but 1 record follows it. It’s shown."},
      {DBFNote::countStale(1, 3),
       "The header counts 1 record, but 3 follow it (the program that wrote it didn’t update the count). All 3 are "
       "shown."},
      {DBFNote::countStale(4, 1),
       "The header counts 4 records, but 1 follows it (the program that wrote it didn’t update the count). It’s "
       "shown."},
      {DBFNote::fieldsLongerThanRecord(),
       "The header lists more fields than fit in a record, so the last fields show blank."},
  };
  for (const auto& c : cases) EXPECT_EQ(message(c.note), c.expected);
  // The line number is grouped like a count.
  EXPECT_EQ(cutShortMessage(1'234),
            "This Project XML file breaks off near line 1,234, so it looks cut short (an interrupted copy?). The tasks "
            "before that point are shown; any after it are missing.");
  EXPECT_EQ(
      unreadableTasksMessage(2),
      "Tasks that couldn’t be read (they have no usable ID): 2. They’re missing from the plan and the task table.");
}

TEST(UserTextsTests, AvailabilityAndFailuresHaveTheirSentences) {
  using R = ai::AIUnavailableReason;
  using K = ai::AIFailure::Kind;
  EXPECT_EQ(explanation(R::olderMacOS), "Asking in plain English needs macOS 26 or later.");
  EXPECT_EQ(
      explanation(R::appleIntelligenceOff),
      "Turn on Apple Intelligence in System Settings › Apple Intelligence & Siri to ask tables in plain English.");
  EXPECT_EQ(explanation(R::turnedOff), "Asking in plain English is turned off in Settings.");
  // The message depends on the state at the time of wording as well as on the failure. For
  // K::unavailable, a state that carries a reason yields that reason's sentence; if the state has
  // since become available there is no reason to give, and the general sentence stands in.
  auto available = ai::AIAvailability::available();
  auto notReady = ai::AIAvailability::unavailable(R::modelNotReady);
  std::string unknown = "Apple Intelligence isn’t available right now.";
  // Shared by decoding, cancelled and error, which all tell the user that no filter came out of
  // the question.
  std::string noFilter =
      "That question didn’t turn into a filter on this table’s fields. Try naming a field or a value, or use Search.";
  struct Case {
    K kind;
    ai::AIAvailability now;
    std::string expected;
  } cases[] = {
      {K::refusal, available, "Apple Intelligence wouldn’t answer that question. Try different words, or use Search."},
      {K::guardrail, available,
       "Apple Intelligence wouldn’t answer that question. Try different words, or use Search."},
      {K::context, available, "This table has too many fields to ask about at once. Use Search instead."},
      {K::rateLimited, available, "Apple Intelligence is busy. Try again in a moment."},
      {K::unavailable, available, unknown},
      {K::unavailable, notReady, "Apple Intelligence is still getting ready. Try again when it’s done."},
      {K::language, available, "Apple Intelligence doesn’t support this language yet."},
      {K::timeout, available, "Apple Intelligence took too long. Try again."},
      {K::decoding, available, noFilter},
      {K::cancelled, available, noFilter},
      {K::error, available, noFilter},
  };
  for (const auto& c : cases) EXPECT_EQ(message(c.kind, c.now), c.expected) << ai::rawValue(c.kind);
}

TEST(UserTextsTests, ErrorsBecomeOneSentence) {
  // The code is an errno value, whose system text ends the sentence. Only the last part of the
  // path is shown, with its invalid byte replaced.
  auto denied = error(FileReadError(EACCES, "/data/caf\xE9.dbf"));
  // The messages are worded while the table is built, so the loop below only compares strings.
  // dbfErrorMessage and projectXMLFailureMessage have sentences for their own error types and
  // otherwise give the general "couldn't read this file" wording, as the denied read and bad_alloc
  // rows show. settingsSaveFailureMessage takes the error itself rather than a pointer, shows the
  // full path, and adds advice on write access for EACCES but not for ENOSPC.
  struct Case {
    std::string actual;
    std::string expected;
  } cases[] = {
      {loadErrorMessage(denied),
       "Vellumrix couldn’t read this file: The file “caf\uFFFD.dbf” couldn’t be read: "
       "Permission denied."},
      {dbfErrorMessage(denied), loadErrorMessage(denied)},
      {dbfErrorMessage(error(DBFError::fieldWithoutType(3))), "This table’s header is damaged: field 3 has no type."},
      {dbfErrorMessage(error(DBFError::notDBF())),
       "This isn’t a dBase or FoxPro table: its first bytes don’t match the format."},
      {dbfErrorMessage(error(DBFError::noFields())), "This table’s header is damaged: it lists no fields."},
      {projectXMLFailureMessage(error(ProjectXMLReader::Failure::malformed(1'200))),
       "This Project XML file is damaged near line 1,200."},
      {projectXMLFailureMessage(error(ProjectXMLReader::Failure::notProjectXML())),
       "This XML file isn’t a Microsoft Project plan."},
      {projectXMLFailureMessage(error(std::bad_alloc())),
       "Vellumrix couldn’t read this file: There isn’t enough memory."},
      {exportErrorMessage(error(TableExport::Failure(TableExport::Failure::tooLarge))),
       "The workbook would be larger than 4 GB, more than an .xlsx file can hold. Export to CSV or SQLite instead, or "
       "search first to export fewer rows."},
      {exportErrorMessage(error(SQLiteExport::Failure::sqlite("disk I/O error"))), "SQLite: disk I/O error"},
      {exportErrorMessage(error(FileWriteError(ENOENT, "/gone/out.csv"))),
       "The file “out.csv” couldn’t be saved: No such file or directory."},
      {settingsSaveFailureMessage(FileWriteError(EACCES, "/c/settings.json")),
       "Your settings couldn’t be saved: Permission denied. They apply until you quit Vellumrix; check that you may "
       "write to “/c/settings.json”."},
      {settingsSaveFailureMessage(FileWriteError(ENOSPC, "/c/settings.json")),
       "Your settings couldn’t be saved in “/c/settings.json”: No space left on device. They apply until you quit "
       "Vellumrix."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(UserTextsTests, ErrorTextsCanBeWordedOnSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  // Sized before any thread starts and never resized, so each thread can write its own element
  // without a lock.
  std::vector<std::string> results(4);
  for (std::size_t t = 0; t < results.size(); ++t) {
    // t is captured by value because the loop goes on changing it while the threads run; the rest
    // is by reference, which holds because the threads are joined before results goes away.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Each round overwrites the last, so only the final text is compared; the repetition is
        // there to make the calls overlap. Using t as the record count gives each thread a
        // different text, so a mix-up between threads would show.
        results[t] = loadErrorMessage(error(FileReadError(ENOENT, "/x/t.dbf"))) +
                     message(DBFNote::truncated(1'000'000, static_cast<std::int64_t>(t)));
      }
    });
  }
  // Joining comes before the results are read, since reading them earlier would be a data race,
  // and destroying a thread that is still joinable ends the program.
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 0; t < results.size(); ++t) {
    // std::to_string matches the grouped form here only because t stays below 1,000.
    EXPECT_EQ(results[t],
              "Vellumrix couldn’t read this file: The file “t.dbf” couldn’t be read: No such file or "
              "directory.The header promises 1,000,000 records but the file holds " +
                  std::to_string(t) +
                  ": it looks cut short (an interrupted copy?). The records that are "
                  "there are shown.");
  }
}

}  // namespace
}  // namespace vx
