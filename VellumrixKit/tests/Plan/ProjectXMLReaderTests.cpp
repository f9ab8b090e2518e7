/*
 * Checks the path from the bytes of a project XML file to a ProjectPlan: the encoding is settled
 * first, the root element is accepted or refused, and then tasks, resources and assignments are
 * gathered and joined. A file that gives nothing usable throws a Failure, while one that breaks
 * off after a finished task yields a plan marked with the line of the break. Unreadable field
 * values fall back to defaults and do not stop the read. Most tests build small documents with
 * projectXML and taskXML; a few read fixtures.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "VellumrixKit/Plan/ProjectXMLReader.h"

namespace vx {
namespace {

const std::string ns = "http://schemas.microsoft.com/project";

std::string projectXML(const std::string& body, const std::string& root = "<Project xmlns=\"" + ns + "\">") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root + "\n" + body + "\n</Project>\n";
}

// The UID also serves as ID and as part of the name. `fields` comes last, so an element repeated
// there follows the built-in one and can override it.
std::string taskXML(const std::string& uid, const std::string& fields = "") {
  return "<Task><UID>" + uid + "</UID><ID>" + uid + "</ID><Name>Task " + uid + "</Name>" + fields + "</Task>\n";
}

std::string fixture(const std::string& name) {
  // Binary mode keeps the bytes as they are, which matters for the UTF-16 and code-page fixtures.
  std::ifstream in(std::string(VX_SOURCE_DIR) + "/VellumrixKit/tests/data/plan/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

ProjectXMLReader::Failure failureOf(const std::string& xml) {
  try {
    ProjectXMLReader::read(xml, "fallback");
  } catch (const ProjectXMLReader::Failure& failure) {
    return failure;
  }
  // Reached only when nothing was thrown. ADD_FAILURE records the failure without leaving the
  // function, so a value still has to be returned.
  ADD_FAILURE() << "read did not fail";
  return ProjectXMLReader::Failure::notProjectXML();
}

PlanTask onlyTask(const std::string& fields) {
  ProjectPlan plan = ProjectXMLReader::read(projectXML("<Tasks>" + taskXML("1", fields) + "</Tasks>"), "f");
  EXPECT_EQ(plan.tasks().size(), 1u);
  // The size check above does not end the function, so an empty list has to be handled before the
  // first task is taken.
  return plan.tasks().empty() ? PlanTask{} : plan.tasks()[0];
}

TEST(ProjectXMLReader, ReadsAHandMadePlan) {
  ProjectPlan plan = ProjectXMLReader::read(fixture("office-move.xml"), "office-move");
  EXPECT_EQ(plan.name, "Office move & refit");  // the Title, without its .xml
  EXPECT_EQ(plan.minutesPerDay, 480);
  EXPECT_EQ(plan.start, (PlanTime{DayDate{2024, 3, 4}, 480}));
  EXPECT_EQ(plan.finish, (PlanTime{DayDate{2024, 3, 15}, 1020}));
  EXPECT_EQ(plan.cutShortAtLine, std::nullopt);
  EXPECT_EQ(plan.unreadableTasks, 0);
  ASSERT_EQ(plan.tasks().size(), 3u);  // the project's summary row is left out

  const PlanTask& first = plan.tasks()[0];
  EXPECT_EQ(first.name, "Plan the move");
  EXPECT_EQ(first.durationMinutes, 960);
  EXPECT_EQ(first.notes, "Book the lift <before> Friday");  // written as CDATA
  EXPECT_EQ(first.resources, std::vector<std::string>{"Dana Whitfield"});

  const PlanTask& second = plan.tasks()[1];
  EXPECT_EQ(second.predecessors, (std::vector<PlanTask::Link>{{1, "FS"}}));
  EXPECT_EQ(second.resources, (std::vector<std::string>{"Removal van", "Dana Whitfield"}));

  const PlanTask& milestone = plan.tasks()[2];
  EXPECT_TRUE(milestone.isMilestone);
  EXPECT_TRUE(milestone.resources.empty());  // resource 0 has no name
  EXPECT_EQ(plan.cell(2, 7), CellValue::ofText("2SS, ?FF"));
  // 1560 / 2160 is about 72.2 percent.
  EXPECT_EQ(plan.overallPercentComplete(), 72);  // 1560 of 2160 minutes done
}

TEST(ProjectXMLReader, ReadsUTF16AndDeclaredCodePages) {
  ProjectPlan utf16 = ProjectXMLReader::read(fixture("office-move-utf16.xml"), "x");
  EXPECT_EQ(utf16.name, "Office move & refit");
  EXPECT_EQ(utf16.tasks().size(), 3u);

  ProjectPlan cp1252 = ProjectXMLReader::read(fixture("cp1252-plan.xml"), "x");
  EXPECT_EQ(cp1252.name, "Déménagement – été");
  ASSERT_EQ(cp1252.tasks().size(), 1u);
  EXPECT_EQ(cp1252.tasks()[0].name, "Café € budget");

  // The second byte of the last character, 7B, is a brace in ASCII, so the text has to be decoded
  // by whole characters and not byte by byte.
  std::string shiftJIS = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<Project xmlns=\"" + ns +
                         "\"><Title>\x93\xFA\x96\x7B</Title></Project>";
  EXPECT_EQ(ProjectXMLReader::read(shiftJIS, "x").name, "日本");

  // The same byte E9 is read under each name, so the letter shows which table was used and that
  // the various spellings of a name are understood.
  const std::pair<const char*, const char*> pages[] = {
      {"windows-1252", "é"}, {"CP1252", "é"},     {"cp850", "Ú"},          {"IBM-850", "Ú"}, {"windows-1251", "й"},
      {"macintosh", "È"},    {"ISO-8859-1", "é"}, {"x-mac-cyrillic", "й"}, {"cp437", "Θ"},
  };
  for (auto [encoding, letter] : pages) {
    std::string xml =
        std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n<Project><Title>\xE9</Title></Project>";
    EXPECT_EQ(ProjectXMLReader::read(xml, "x").name, letter) << encoding;
  }

  std::string unknown = "<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?>\n<Project/>";
  EXPECT_EQ(failureOf(unknown), ProjectXMLReader::Failure::malformed(1));
}

// Every name ICU's alias table knows is read, whatever its case; a byte-order mark decides
// over the declaration.
TEST(ProjectXMLReader, ReadsEveryEncodingICUKnows) {
  auto declaring = [](const std::string& encoding, const std::string& title) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<Project><Title>" + title + "</Title></Project>";
  };
  struct Case {
    const char* encoding;
    std::string title;  // as stored
    const char* name;   // as read
  };
  const Case cases[] = {
      {"utf8", "Caf\xC3\xA9", "Café"}, {"UTF8", "Caf\xC3\xA9", "Café"},
      {"ASCII", "Cafe", "Cafe"},       {"us-ascii", "Cafe", "Cafe"},
      {"Us-Ascii", "Cafe", "Cafe"},    {"ISO-8859-2", "\xB3\xF3\xBF", "łóż"},
      {"iso-8859-5", "\xD9", "й"},     {"ISO-8859-15", "\xA4", "€"},
      {"KOI8-R", "\xC4\xC1", "да"},    {"EUC-JP", "\xC6\xFC\xCB\xDC", "日本"},
      {"windows-1250", "\xB9", "ą"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProjectXMLReader::read(declaring(c.encoding, c.title), "x").name, c.name) << c.encoding;

  // Four bytes a character, without a mark.
  std::string utf32;
  // Three zero bytes before each character make big-endian UTF-32. The declaration is stored the
  // same way, so the width must be known before the encoding name can be read.
  for (char ch : declaring("UTF-32BE", "Caf\xE9")) utf32 += std::string(3, '\0') + ch;
  EXPECT_EQ(ProjectXMLReader::read(utf32, "x").name, "Café");

  // The title is stored as UTF-8, as the mark says. Even a declared name that nobody knows does no
  // harm here, although the same name without a mark fails at the end of this test.
  for (const char* declared : {"windows-1252", "ISO-8859-1", "UTF-16", "Shift_JIS", "x-unheard-of"}) {
    EXPECT_EQ(ProjectXMLReader::read("\xEF\xBB\xBF" + declaring(declared, "Caf\xC3\xA9"), "x").name, "Café")
        << declared;
  }
  std::string utf16 = "\xFF\xFE";
  // A zero byte after each character makes little-endian UTF-16, matching the mark FF FE. E9
  // followed by 00 is é, which a decoder for the declared windows-1252 would not give.
  for (char ch : declaring("windows-1252", "Caf\xE9")) utf16 += std::string(1, ch) + '\0';
  EXPECT_EQ(ProjectXMLReader::read(utf16, "x").name, "Café");

  // A name no one knows is still damaged.
  EXPECT_EQ(failureOf(declaring("x-unheard-of", "Cafe")), ProjectXMLReader::Failure::malformed(1));
}

TEST(ProjectXMLReader, NamesThePlanFromTheFirstUsableCandidate) {
  auto nameOf = [](const std::string& body) { return ProjectXMLReader::read(projectXML(body), "file name").name; };
  std::string summary = "<Tasks>" + taskXML("0", "<OutlineLevel>0</OutlineLevel>") + "</Tasks>";
  // The order is Title, Name, the name of the level 0 task, then the caller's fallback. Candidates
  // are trimmed first, and blank ones are passed over.
  EXPECT_EQ(nameOf("<Title> Budget.xml </Title><Name>N</Name>"), "Budget");
  EXPECT_EQ(nameOf("<Title>   </Title><Name>From name</Name>"), "From name");
  EXPECT_EQ(nameOf("<Title/>" + summary), "Task 0");
  EXPECT_EQ(nameOf(""), "file name");
  // Only the lower-case ending is removed.
  EXPECT_EQ(nameOf("<Title>Plan.XML</Title>"), "Plan.XML");
  // The fallback is trimmed as well, so a plan can end up without a name.
  EXPECT_EQ(ProjectXMLReader::read(projectXML(""), " ").name, "");
}

TEST(ProjectXMLReader, AcceptsOnlyProjectRoots) {
  EXPECT_NO_THROW(ProjectXMLReader::read("<Project><Tasks/></Project>", "x"));
  EXPECT_NO_THROW(ProjectXMLReader::read("<Project version=\"1\"/>", "x"));
  // The prefix is bound to another namespace, but the default one is the project's; prefixed and
  // plain elements are both read.
  EXPECT_NO_THROW(ProjectXMLReader::read(
      "<p:Project xmlns=\"" + ns + "\" xmlns:p=\"urn:p\"><p:Tasks>" + taskXML("1") + "</p:Tasks></p:Project>", "x"));
  // The prefix m is declared nowhere, and the elements are still recognised by the part after the
  // colon.
  EXPECT_EQ(
      ProjectXMLReader::read(
          "<m:Project xmlns=\"" + ns + "\"><m:Tasks><m:Task><m:UID>4</m:UID></m:Task>" + "</m:Tasks></m:Project>", "x")
          .tasks()
          .at(0)
          .uid,
      4);
  // The element names fit, but a foreign default namespace is enough for a refusal. A root with no
  // namespace at all passes, as above.
  EXPECT_EQ(failureOf("<Project xmlns=\"urn:other\"><Tasks>" + taskXML("1") + "</Tasks></Project>"),
            ProjectXMLReader::Failure::notProjectXML());
  EXPECT_EQ(failureOf("<?xml version=\"1.0\"?>\n<Workbook/>"), ProjectXMLReader::Failure::notProjectXML());
  EXPECT_EQ(failureOf(""), ProjectXMLReader::Failure::malformed(1));
  EXPECT_EQ(failureOf("\n\nnot xml"), ProjectXMLReader::Failure::malformed(3));
}

TEST(ProjectXMLReader, KeepsWhatWasReadWhenTheFileBreaksOff) {
  std::string tasks;
  for (int uid = 1; uid <= 5; ++uid) tasks += taskXML(std::to_string(uid));
  std::string whole = projectXML("<Tasks>\n" + tasks + "</Tasks>");
  std::size_t fifth = whole.find("<Task><UID>5");
  // Twenty characters reach into the ID tag of the fifth task. That task was never closed and is
  // dropped.
  std::string cut = whole.substr(0, fifth + 20);
  ProjectPlan plan = ProjectXMLReader::read(cut, "x");
  EXPECT_EQ(plan.tasks().size(), 4u);
  EXPECT_EQ(plan.cutShortAtLine, 8);

  std::size_t firstTask = whole.find("<Task>");
  // Here the break comes before any task is finished, so there is nothing to keep and the read
  // fails.
  EXPECT_EQ(failureOf(whole.substr(0, firstTask + 15)).kind(), ProjectXMLReader::Failure::Kind::malformed);

  std::string summaryThenCut =
      projectXML("<Tasks>\n" + taskXML("0", "<OutlineLevel>0</OutlineLevel>") + "<Task><UID>1</UID><Name>half");
  // Cuts off the closing tag that projectXML added, leaving the second task open.
  summaryThenCut.resize(summaryThenCut.find("half") + 4);
  ProjectPlan empty = ProjectXMLReader::read(summaryThenCut, "x");
  // The level 0 row was read whole but is not listed as a task. It still counts as something read,
  // so the result is an empty plan and not a failure.
  EXPECT_TRUE(empty.tasks().empty());
  EXPECT_EQ(empty.cutShortAtLine, 5);
}

TEST(ProjectXMLReader, DropsAndCountsTasksWithoutUsableUIDs) {
  std::string body =
      "<Tasks>" + taskXML("abc") + taskXML("-4") + "<Task><Name>no uid</Name></Task>" + taskXML("2") + "</Tasks>";
  ProjectPlan plan = ProjectXMLReader::read(projectXML(body), "x");
  // A UID that is no number, a negative one and a missing one each cost the task its place. They
  // are counted, so the loss can be reported.
  EXPECT_EQ(plan.unreadableTasks, 3);
  ASSERT_EQ(plan.tasks().size(), 1u);
  EXPECT_EQ(plan.tasks()[0].uid, 2);
}

TEST(ProjectXMLReader, ClampsAndDefaultsTaskFields) {
  // Levels are held between 0 and 100. A missing or unreadable level becomes 1, not 0, since level
  // 0 marks the project's own summary row.
  EXPECT_EQ(onlyTask("<OutlineLevel>250</OutlineLevel>").outlineLevel, 100);
  EXPECT_EQ(onlyTask("<OutlineLevel>-3</OutlineLevel>").outlineLevel, 0);
  EXPECT_EQ(onlyTask("").outlineLevel, 1);
  EXPECT_EQ(onlyTask("<OutlineLevel>two</OutlineLevel>").outlineLevel, 1);
  EXPECT_EQ(onlyTask("<PercentComplete>150</PercentComplete>").percentComplete, 100);
  // Only whole numbers are read, so 5.5 is not rounded but falls back to 0.
  EXPECT_EQ(onlyTask("<PercentComplete>5.5</PercentComplete>").percentComplete, 0);
  // taskXML has already set ID 1. The later element replaces it even though it cannot be read,
  // which leaves 0.
  EXPECT_EQ(onlyTask("<ID>x</ID>").id, 0);
  EXPECT_EQ(onlyTask("<Start>soon</Start><Duration>PT1Y</Duration>").start, std::nullopt);
  EXPECT_EQ(onlyTask("<Name>  padded\n</Name>").name, "padded");  // the later Name wins, trimmed
  EXPECT_EQ(onlyTask("<Notes>\n  indented note \n</Notes>").notes, "indented note");

  // A flag is set by "1" or by "true" in any case, with blanks around it ignored. Everything else
  // tried here, "yes" included, leaves it off.
  for (auto [value, expected] : {std::pair{"1", true},
                                 {"TRUE", true},
                                 {"True", true},
                                 {" true ", true},
                                 {"yes", false},
                                 {"0", false},
                                 {"", false}}) {
    EXPECT_EQ(onlyTask(std::string("<Summary>") + value + "</Summary>").isSummary, expected) << value;
  }
  PlanTask isNull = onlyTask("<Milestone>1</Milestone>");
  EXPECT_TRUE(isNull.isMilestone);
  // A row with IsNull set is left out of the list even though its UID is usable.
  EXPECT_TRUE(ProjectXMLReader::read(projectXML("<Tasks>" + taskXML("1", "<IsNull>1</IsNull>") + "</Tasks>"), "x")
                  .tasks()
                  .empty());
}

TEST(ProjectXMLReader, TakesWBSOnlyWhenThereIsNoOutlineNumber) {
  // The outline number wins in either order, so a WBS read first must give way and one read later
  // must not replace it.
  EXPECT_EQ(onlyTask("<WBS>A.1</WBS><OutlineNumber>1.1</OutlineNumber>").outlineNumber, "1.1");
  EXPECT_EQ(onlyTask("<OutlineNumber>1.1</OutlineNumber><WBS>A.1</WBS>").outlineNumber, "1.1");
  EXPECT_EQ(onlyTask("<WBS>A.1</WBS>").outlineNumber, "A.1");
}

TEST(ProjectXMLReader, ReadsPredecessorLinks) {
  auto link = [](const std::string& inner) {
    return onlyTask("<PredecessorLink>" + inner + "</PredecessorLink>").predecessors;
  };
  using Links = std::vector<PlanTask::Link>;
  // Types run from 0 to 3, and numbers outside are moved to the nearest end: 7 acts as 3, "SS",
  // and -1 as 0, "FF". A missing or unreadable type gives "FS".
  EXPECT_EQ(link("<PredecessorUID>7</PredecessorUID><Type>3</Type>"), (Links{{7, "SS"}}));
  EXPECT_EQ(link("<PredecessorUID>7</PredecessorUID><Type>7</Type>"), (Links{{7, "SS"}}));
  EXPECT_EQ(link("<PredecessorUID>7</PredecessorUID><Type>-1</Type>"), (Links{{7, "FF"}}));
  EXPECT_EQ(link("<PredecessorUID>7</PredecessorUID><Type>2</Type>"), (Links{{7, "SF"}}));
  EXPECT_EQ(link("<PredecessorUID>7</PredecessorUID>"), (Links{{7, "FS"}}));
  EXPECT_EQ(link("<PredecessorUID>7</PredecessorUID><Type>x</Type>"), (Links{{7, "FS"}}));
  // A link without a usable UID points nowhere and is dropped, whatever its type.
  EXPECT_EQ(link("<Type>0</Type>"), Links{});
  EXPECT_EQ(link("<PredecessorUID>-2</PredecessorUID>"), Links{});
}

TEST(ProjectXMLReader, JoinsResourcesThroughAssignments) {
  std::string body = "<Tasks>" + taskXML("1") + taskXML("2") + "</Tasks>" +
                     "<Resources>"
                     "<Resource><UID>5</UID><Name>A</Name></Resource>"
                     "<Resource><UID>5</UID><Name>B</Name></Resource>"
                     "<Resource><UID>6</UID><Name></Name></Resource>"
                     "<Resource><Name>no uid</Name></Resource>"
                     "</Resources><Assignments>"
                     "<Assignment><TaskUID>1</TaskUID><ResourceUID>5</ResourceUID></Assignment>"
                     "<Assignment><TaskUID>1</TaskUID><ResourceUID>6</ResourceUID></Assignment>"
                     "<Assignment><TaskUID>1</TaskUID><ResourceUID>5</ResourceUID></Assignment>"
                     "<Assignment><TaskUID>2</TaskUID><ResourceUID>9</ResourceUID></Assignment>"
                     "</Assignments>";
  // The tasks come before the resources and assignments in the document, so the names can be
  // joined only once those have been read.
  ProjectPlan plan = ProjectXMLReader::read(projectXML(body), "x");
  // The first resource with UID 5 gives the name, so B is never used. The assignment made twice is
  // listed twice, and the resource with the empty name adds nothing.
  EXPECT_EQ(plan.tasks()[0].resources, (std::vector<std::string>{"A", "A"}));
  // No resource has UID 9, so the assignment is ignored and the cell stays null.
  EXPECT_TRUE(plan.tasks()[1].resources.empty());
  EXPECT_TRUE(plan.cell(1, 8).isNull());
}

TEST(ProjectXMLReader, ReadsProjectFields) {
  auto minutesPerDay = [](const std::string& body) {
    return ProjectXMLReader::read(projectXML(body), "x").minutesPerDay;
  };
  // A readable 0 is raised to 1, whereas a missing or fractional value gives the default of 480.
  // When the element is repeated, the last one counts.
  EXPECT_EQ(minutesPerDay("<MinutesPerDay>0</MinutesPerDay>"), 1);
  EXPECT_EQ(minutesPerDay(""), 480);
  EXPECT_EQ(minutesPerDay("<MinutesPerDay>450.5</MinutesPerDay>"), 480);
  EXPECT_EQ(minutesPerDay("<MinutesPerDay>420</MinutesPerDay><MinutesPerDay>360</MinutesPerDay>"), 360);

  std::string dated =
      "<StartDate>bad</StartDate><Tasks>" + taskXML("1", "<Start>2024-01-02T08:00:00</Start>") + "</Tasks>";
  // An unreadable start date counts as missing, so the plan falls back on the earliest task start.
  EXPECT_EQ(ProjectXMLReader::read(projectXML(dated), "x").start, (PlanTime{DayDate{2024, 1, 2}, 480}));
}

TEST(ProjectXMLReader, NeverExpandsOrFetchesEntitiesBeyondAFewBytes) {
  // Nested entities that would make millions of tasks out of a few hundred bytes.
  std::string laughs =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE Project [\n"
      "<!ENTITY t \"<Task><UID>1</UID></Task>\">\n"
      "<!ENTITY a \"&t;&t;&t;&t;&t;&t;&t;&t;&t;&t;\">\n"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
      "]>\n<Project><Tasks>&e;</Tasks></Project>";
  // Each of the five levels a to e repeats the one below ten times, so &e; alone stands for 10 ×
  // 10 × 10 × 10 × 10 = 100,000 copies of t. The result is a failure and not a plan cut short.
  EXPECT_EQ(failureOf(laughs).kind(), ProjectXMLReader::Failure::Kind::malformed);

  // An external entity is never read: the name stays empty rather than holding the file.
  std::string external =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE Project [<!ENTITY secret SYSTEM \"file:///etc/hostname\">]>\n"
      "<Project><Tasks><Task><UID>1</UID><Name>&secret;</Name></Task></Tasks></Project>";
  ProjectPlan plan = ProjectXMLReader::read(external, "x");
  // The reference does not end the read either: the task is kept and there is no failure.
  ASSERT_EQ(plan.tasks().size(), 1u);
  EXPECT_EQ(plan.tasks()[0].name, "");

  // A small internal entity still reads.
  std::string small =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE Project [<!ENTITY co \"Vellum &amp; Sons\">]>\n"
      "<Project><Title>&co;</Title></Project>";
  // Small entities of the document itself are expanded, and the escaped ampersand within the value
  // comes out as a plain one.
  EXPECT_EQ(ProjectXMLReader::read(small, "x").name, "Vellum & Sons");
}

struct DurationCase {
  const char* text;
  std::optional<std::int64_t> minutes;
};

TEST(ProjectXMLReader, ReadsDurations) {
  // Parts are summed into minutes, and seconds are rounded: 30 give 1 and 29 give 0. Days and
  // weeks count only before the T and hours, minutes and seconds only after it, so "PT8D" and
  // "P1H" fail. A number without a letter at the end is ignored if something was read before it,
  // as in "P1DT2"; otherwise there is no result, as in "PT45". The largest result is
  // 1,000,000,000,000 minutes, and anything above it gives none.
  const DurationCase cases[] = {
      {"PT8H0M0S", 480},
      {"P2D", 2880},
      {"P1W", 10080},
      {"PT1.5H", 90},
      {"PT30S", 1},
      {"PT29S", 0},
      {"PT45", std::nullopt},
      {"P1DT2", 1440},
      {"P1Y", std::nullopt},
      {"PT-8H", std::nullopt},
      {"P", std::nullopt},
      {"", std::nullopt},
      {" PT8H ", 480},
      {"pT8H", std::nullopt},
      {"PT8D", std::nullopt},
      {"P1H", std::nullopt},
      {"PT.5H", 30},
      {"PT.H", std::nullopt},
      {"PT1.2.3H", std::nullopt},
      {"PT", std::nullopt},
      {"P1DT", 1440},
      {"PT1000000000000M", 1'000'000'000'000},
      {"PT1000000000001M", std::nullopt},
      {"PT99999999999999999999999999H", std::nullopt},
      {"PT8H\xD9\xA3", 480},  // a trailing Arabic-Indic digit without a designator is ignored
      {"PT\xD9\xA3H", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ProjectXMLReader::minutesFromDuration(c.text), c.minutes) << c.text;
}

}  // namespace
}  // namespace vx
