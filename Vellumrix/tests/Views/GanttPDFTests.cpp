// The Gantt PDF read back with real readers: poppler's pdfinfo, pdftotext and pdftoppm.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "TestSupport/TempFolder.h"
#include "Vellumrix/Views/GanttPDF.h"
#include "Vellumrix/Views/GanttPrintPage.h"
#include "VellumrixKit/Plan/ProjectXMLReader.h"
#include "support/GanttFixtures.h"
#include "support/ViewTesting.h"

namespace vx::views {
namespace {

using testing::near;
using testing::planOf;
using testing::planTask;
using testing::planTime;

// A reader's standard output; the test is skipped when the reader is not installed.
#define READ_WITH(output, program, ...)                                                         \
  if (QStandardPaths::findExecutable(program).isEmpty()) GTEST_SKIP() << program " is missing"; \
  QString output = readWith(program, {__VA_ARGS__})

// Runs the program to its end and returns its standard output. A failing exit code is recorded
// with the reader's own error text but does not stop the test, so the caller still gets whatever
// was printed.
QString readWith(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // -1 turns off QProcess's default 30-second limit; without it a slow reader could still be
  // running when its exit code is read.
  process.waitForFinished(-1);
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString arg(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// One size per page line, in page order. pdfinfo writes "Page size:" when no range is given and
// "Page    2 size:" with -f and -l, hence the optional number. Only whole points match: a page
// 1155.5 wide would be missing from the list.
std::vector<QSize> pageSizes(const QString& pdfinfo) {
  std::vector<QSize> sizes;
  QRegularExpression line(R"(Page\s+(?:\d+\s+)?size:\s+(\d+) x (\d+) pts)");
  for (auto it = line.globalMatch(pdfinfo); it.hasNext();) {
    auto match = it.next();
    sizes.emplace_back(match.captured(1).toInt(), match.captured(2).toInt());
  }
  return sizes;
}

// Jobs 0000 to count − 1: each a day in the plan's first week (Monday to Friday, 08:00 to
// 17:00), the even ones done, the odd ones not started; the plan's own dates 30 days apart.
std::shared_ptr<ProjectPlan> jobsPlan(int count) {
  std::vector<PlanTask> tasks;
  for (int i = 0; i < count; ++i) {
    char name[16];
    // The zero padding keeps all names the same length, so no name can be found inside a longer
    // one: "Job 1" would also match "Job 10".
    std::snprintf(name, sizeof name, "Job %04d", i);
    tasks.push_back(planTask(name, planTime(2024, 3, 4 + i % 5, 480), planTime(2024, 3, 4 + i % 5, 1020),
                             [i](PlanTask& t) { t.percentComplete = i % 2 == 0 ? 100 : 0; }));
  }
  return planOf(std::move(tasks), planTime(2024, 3, 4, 480), planTime(2024, 4, 3, 1020));
}

// Every name, each after the one before it.
::testing::AssertionResult inOrder(const QString& text, int from, int to) {
  // Each search starts where the last match ended, so a name that stands only earlier in the text
  // counts as missing. The range leaves out its end: 200, 400 checks Job 0200 to Job 0399.
  qsizetype at = 0;
  for (int i = from; i < to; ++i) {
    QString name = QString("Job %1").arg(i, 4, 10, QChar('0'));
    qsizetype found = text.indexOf(name, at);
    if (found < 0) return ::testing::AssertionFailure() << name.toStdString() << " missing or out of order";
    at = found + name.size();
  }
  return ::testing::AssertionSuccess();
}

class GanttPDFTest : public ::testing::Test {
 protected:
  // Returns the path even when writing failed; the failure is recorded here. The default name
  // means that a second call in the same test writes over the first PDF.
  std::filesystem::path write(const ProjectPlan& plan, const char* name = "plan.pdf") {
    std::filesystem::path file = folder / name;
    EXPECT_TRUE(writeGanttPDF(plan, file));
    return file;
  }

  // At 72 dots per inch one pixel is one PDF point, so the tests can use page coordinates as pixel
  // positions. With -singlefile pdftoppm adds no page number to the name; every call writes the
  // same page.png and loads it before returning.
  QImage page(const std::filesystem::path& pdf, int number) {
    QString prefix = arg(folder / "page");
    readWith("pdftoppm", {"-r", "72", "-png", "-singlefile", "-f", QString::number(number), "-l",
                          QString::number(number), arg(pdf), prefix});
    return QImage(prefix + ".png");
  }

  testing::TempFolder folder;
};

TEST_F(GanttPDFTest, PagesOfTwoHundredTasksOnOneScale) {
  auto pdf = write(*jobsPlan(450));
  READ_WITH(info, "pdfinfo", "-f", "1", "-l", "3", arg(pdf));
  // Width: 18 margin + 260 names + 1 divider + 33 days × 26 + 18 margin = 1155, with a day of
  // padding on either side of the plan's dates. Height: 18 + 30 scale + 200 × 26 + 18 = 5266; the
  // last page's 50 rows give 1366.
  EXPECT_EQ(pageSizes(info), (std::vector<QSize>{{1155, 5266}, {1155, 5266}, {1155, 1366}}));
  READ_WITH(second, "pdftotext", "-f", "2", "-l", "2", arg(pdf), "-");
  EXPECT_TRUE(inOrder(second, 200, 400));
  // The neighbours on either side of the page break: neither may be repeated on page 2.
  EXPECT_FALSE(second.contains("Job 0199"));
  EXPECT_FALSE(second.contains("Job 0400"));
  EXPECT_TRUE(second.contains("Task"));
  EXPECT_TRUE(second.contains("03-04"));  // the scale's labels are text too
  // With no page range the text of all three pages comes in one piece, so the order is also
  // checked across the page breaks.
  READ_WITH(all, "pdftotext", arg(pdf), "-");
  EXPECT_TRUE(inOrder(all, 0, 450));
}

TEST_F(GanttPDFTest, PageWidthsFollowThePlansOwnDates) {
  struct Case {
    const char* what;
    std::optional<PlanTime> start, finish;
    QSize page;
  };
  // All three plans have no tasks and still give one page, 18 + 30 + 18 = 66 high. Less the 297
  // points of margins, names and divider, 713 leaves 416, or 16 days at 26 points, and 11247
  // leaves 10950, or 3650 days at 3 points.
  const Case cases[] = {
      {"no dates", std::nullopt, std::nullopt, {713, 66}},
      {"start only: 26 a day", planTime(2024, 3, 4), std::nullopt, {713, 66}},
      {"finish only: 3 a day from day 0", std::nullopt, planTime(2024, 3, 4), {11247, 66}},
  };
  for (const auto& c : cases) {
    auto pdf = write(*planOf({}, c.start, c.finish));
    // The range runs past the one page expected, so a stray second page would add a size and fail
    // the comparison.
    READ_WITH(info, "pdfinfo", "-f", "1", "-l", "9", arg(pdf));
    EXPECT_EQ(pageSizes(info), std::vector<QSize>{c.page}) << c.what;
  }
}

TEST_F(GanttPDFTest, PagePixelsWhereTheGeometryPutsThem) {
  auto plan = jobsPlan(450);
  auto pdf = write(*plan);
  // The check stands here and not in page(), because GTEST_SKIP returns without a value and so
  // works only in a void function.
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) GTEST_SKIP() << "pdftoppm is missing";
  QImage second = page(pdf, 2);
  ASSERT_EQ(second.size(), QSize(1155, 5266));
  auto geometry = ganttPrintGeometry(*plan, std::span(plan->tasks()).subspan(200, 200), 26);
  const QColor white(Qt::white);
  const QColor stripe(247, 247, 247);
  // The names fill x 18 to 277, the divider is the single column at 278, and the chart starts at
  // 279.
  const double chartLeft = 18 + 261;
  // Rows start below the margin and the 30-point scale: row 0 has its middle at y 61, row 1 at 87.
  auto rowMiddle = [](int row) { return 18 + 30 + row * 26 + 13; };
  // Offsets count days from the chart's first day: at 26 points a day, offset 1 gives 279 + 1.5 ×
  // 26 = 318.
  auto dayMiddle = [&](std::int64_t offset) { return int(chartLeft + (double(offset) + 0.5) * geometry.dayWidth); };

  // Stripes count from the page's first task: task 201 is striped, 200 is not.
  EXPECT_TRUE(near(second.pixelColor(18 + 250, 18 + 30 + 2), white));
  EXPECT_TRUE(near(second.pixelColor(18 + 250, 18 + 30 + 26 + 2), stripe, 1));
  // Saturday 03-09 is offset 6 (the chart begins on Sunday 03-03), in every row.
  EXPECT_EQ(vx::GanttView::weekdayIndex(geometry.firstDay + 6), 5);
  // The first, second and last rows show that the weekend shading runs the full height of the rows
  // and has the same grey in odd and even ones.
  for (int row : {0, 1, 199}) EXPECT_TRUE(near(second.pixelColor(dayMiddle(6), rowMiddle(row)), {242, 242, 242}));
  EXPECT_TRUE(near(second.pixelColor(dayMiddle(6), 18 + 25), white));  // not in the scale
  // Task 200 (done) on Monday, 201 (not started) on Tuesday.
  EXPECT_TRUE(near(second.pixelColor(dayMiddle(1), rowMiddle(0)), {48, 176, 199}));
  EXPECT_TRUE(near(second.pixelColor(dayMiddle(2), rowMiddle(1)), {162, 219, 230}, 4));
  // Job 0200 lasts only Monday, so its bar must not reach into Tuesday.
  EXPECT_TRUE(near(second.pixelColor(dayMiddle(2), rowMiddle(0)), white));
  // White margins of 18 points all round.
  for (QPoint p : {QPoint(9, 9), QPoint(9, 2600), QPoint(1155 - 9, 2600), QPoint(600, 5266 - 9), QPoint(17, 100),
                   QPoint(1155 - 18, 100), QPoint(600, 17)}) {
    // The points at x 17, x 1137 and y 17 are margin pixels that touch the drawing, so content
    // even one pixel too wide there is caught.
    EXPECT_TRUE(near(second.pixelColor(p), white)) << p.x() << "," << p.y();
  }
  EXPECT_FALSE(near(second.pixelColor(18 + 260, 100), white));  // the divider
}

// A small Project XML file of these task names, dated like jobsPlan.
std::string projectXML(int count) {
  std::string xml = "<?xml version=\"1.0\"?>\n<Project xmlns=\"" + std::string(ProjectXMLReader::projectNamespace) +
                    "\"><Name>Jobs</Name><StartDate>2024-03-04T08:00:00</StartDate>"
                    "<FinishDate>2024-04-03T17:00:00</FinishDate><Tasks>";
  // Names run against the file order: of 250 tasks, the first has UID 1 and the name Job 0249. An
  // export sorted by name would therefore not pass for plan order. The day is always one digit, 4
  // to 8, which the "0%d" in the dates relies on.
  for (int i = 0; i < count; ++i) {
    char task[200];
    std::snprintf(task, sizeof task,
                  "<Task><UID>%d</UID><ID>%d</ID><Name>Job %04d</Name><Start>2024-03-0%dT08:00:00</Start>"
                  "<Finish>2024-03-0%dT17:00:00</Finish></Task>",
                  i + 1, i + 1, (count - 1 - i) % count, 4 + i % 5, 4 + i % 5);
    xml += task;
  }
  return xml + "</Tasks></Project>\n";
}

TEST_F(GanttPDFTest, TheModelsPDFHoldsEveryTaskInPlanOrderWhateverTheTableShows) {
  testing::AppHarness harness;
  AppModel model(AppModel::Services{harness.executor, harness.settingsStore, harness.panels, harness.pasteboard,
                                    harness.ai, std::make_shared<QtGanttPDFWriter>(), FileReader::system()});
  testing::writeFile(harness.folder / "jobs.xml", projectXML(250));
  auto file = model.open(harness.folder / "jobs.xml", std::nullopt);
  model.setSelectionID(file->id());
  harness.settle();
  auto grid = file->grid();
  ASSERT_NE(grid, nullptr);
  // Sort, search and selection all change what the table shows; none of them may reach the PDF.
  grid->setSort(GridSort{2, true});
  grid->setSearch("Job 01");
  grid->setSelection(5);
  harness.settle();
  // Proves that the search has really hidden rows before the export; otherwise finding all 250
  // tasks in the PDF would say nothing.
  ASSERT_LT(grid->rows().size(), 250u);
  // The answer must be in place before the export, which asks for the save path through the
  // panels.
  harness.panels->saveAnswer = folder / "jobs.pdf";
  model.exportGanttPDF();
  ASSERT_EQ(harness.panels->requests.size(), 1u);
  EXPECT_EQ(model.problem(), std::nullopt);
  READ_WITH(text, "pdftotext", arg(folder / "jobs.pdf"), "-");
  // Plan order is the file's: Job 0249 first, Job 0000 last.
  qsizetype at = 0;
  for (int i = 249; i >= 0; --i) {
    QString name = QString("Job %1").arg(i, 4, 10, QChar('0'));
    qsizetype found = text.indexOf(name, at);
    ASSERT_GE(found, 0) << name.toStdString();
    at = found + name.size();
  }
  // No band for the task selected on screen (row 5, on page 1).
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) GTEST_SKIP() << "pdftoppm is missing";
  QImage first = page(folder / "jobs.pdf", 1);
  // Row 5 has its middle at y 191. Its own bar is on Monday 03-04, so a Friday column further
  // right should be plain white, and a selection band across the row would show there.
  int y = 18 + 30 + 5 * 26 + 13;
  EXPECT_TRUE(near(first.pixelColor(18 + 250, y), {247, 247, 247}, 1));          // an odd row's stripe only
  EXPECT_TRUE(near(first.pixelColor(int(18 + 261 + 26 * 12.5), y), Qt::white));  // Friday 03-15
}

TEST_F(GanttPDFTest, ASmallPlanOnOnePage) {
  auto pdf = write(*testing::officeMovePlan());
  READ_WITH(info, "pdfinfo", arg(pdf));
  // 03-03 to 04-10 at 26 points: 18 + 260 + 1 + 38 × 26 + 18 wide, 14 tasks high.
  EXPECT_EQ(pageSizes(info), std::vector<QSize>{QSize(1285, 430)});
  READ_WITH(text, "pdftotext", "-layout", arg(pdf), "-");
  for (const char* shown : {"Task", "Preparation", "(no name)", "Order archive shelves", "03-04", "04-01"}) {
    EXPECT_TRUE(text.contains(shown)) << shown;
  }
  QString screenshots = qEnvironmentVariable("VX_SCREENSHOTS");
  // Only when VX_SCREENSHOTS names a folder is page 1 kept as a picture for people to look at;
  // nothing is asserted about it.
  if (!screenshots.isEmpty() && QDir().mkpath(screenshots)) {
    page(pdf, 1).save(QDir(screenshots).filePath("gantt-pdf.png"));
  }
}

// The words of each page that stand in the band of the date scale, right of the names.
std::vector<std::string> scaleWords(const QString& bbox, double chartRight) {
  std::vector<std::string> pages;
  // The raw string needs its own delimiter because the pattern itself contains a closing bracket
  // followed by a quote.
  QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  // The piece before the first page tag is dropped. A page with no words in the band still adds an
  // empty string, so positions in the result match page numbers.
  for (const QString& page : bbox.split(QStringLiteral("<page ")).mid(1)) {
    QStringList words;
    for (auto it = word.globalMatch(page); it.hasNext();) {
      auto match = it.next();
      // Keeps words that end above y 48 and start at x 279 or later, which leaves out the names,
      // the rows and the heading over the names.
      if (match.captured(3).toDouble() > 18 + 30 || match.captured(1).toDouble() < 18 + 261) continue;
      // A label reaching past the chart's end is marked, whatever it reads.
      words << match.captured(4) + (match.captured(2).toDouble() > chartRight ? "(cut)" : "");
    }
    pages.push_back(words.join(' ').toStdString());
  }
  return pages;
}

TEST_F(GanttPDFTest, TheScalesLastLabelIsWholeOrLeftOutOnEveryPage) {
  // It ends on a Sunday: the chart's last column, Monday 03-18, has no room for its label.
  auto plan = jobsPlan(201);
  auto pdf = write(*planOf(plan->tasks(), planTime(2024, 3, 4, 480), planTime(2024, 3, 17, 1020)));
  READ_WITH(bbox, "pdftotext", "-bbox", arg(pdf), "-");
  // 03-03 to 03-18 is 16 columns of 26 points, so the chart ends at x 695. The 201 tasks spill one
  // row onto a second page, which must show the same two labels.
  const double chartRight = 18 + 261 + 16 * 26;
  EXPECT_EQ(scaleWords(bbox, chartRight), (std::vector<std::string>{"03-04 03-11", "03-04 03-11"}));
}

TEST_F(GanttPDFTest, AFailedSaveLeavesEverythingAsItWas) {
  auto plan = jobsPlan(3);
  // Calls the writer directly, since write() expects success. The folder for the file does not
  // exist, and a failed save must not create it.
  EXPECT_FALSE(writeGanttPDF(*plan, folder / "missing" / "plan.pdf"));
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

  // A folder that is not empty holds the target name, so the finished PDF cannot take its place.
  std::filesystem::create_directory(folder / "taken.pdf");
  testing::writeFile(folder / "taken.pdf" / "inside", "kept");
  EXPECT_FALSE(writeGanttPDF(*plan, folder / "taken.pdf"));
  EXPECT_EQ(testing::readFile(folder / "taken.pdf" / "inside"), "kept");

  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"taken.pdf"});  // no temporary file behind
}

TEST_F(GanttPDFTest, AnExistingFileIsReplacedWhole) {
  // The old content is far longer than the new PDF, so writing over it without cutting it off
  // would leave a tail of x's and the old size.
  testing::writeFile(folder / "plan.pdf", std::string(400'000, 'x'));
  auto pdf = write(*jobsPlan(3));
  std::string bytes = testing::readFile(pdf);
  EXPECT_LT(bytes.size(), 400'000u);
  EXPECT_TRUE(bytes.starts_with("%PDF-"));
  EXPECT_EQ(bytes.find("xxxx"), std::string::npos);
  READ_WITH(text, "pdftotext", arg(pdf), "-");
  EXPECT_TRUE(inOrder(text, 0, 3));
}

}  // namespace
}  // namespace vx::views
