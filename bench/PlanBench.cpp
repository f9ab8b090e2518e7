// `generate plan PATH` writes a deterministic Project XML plan of 200,000 tasks (about 77 MB);
// `generate detect FOLDER` fills a new folder with 10,000 small files of every recognised kind.
// `run PATH` on an .xml file prints `plan`, the seconds to read it into a ProjectPlan, then runs
// the table operations on the plan; on a folder it prints `detect`, the files recognised per
// second over every regular file in it (the number printed is that rate).

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bench.h"
#include "VellumrixKit/DBF/FileReading.h"
#include "VellumrixKit/Plan/FileKind.h"
#include "VellumrixKit/Plan/ProjectXMLReader.h"

namespace vx::bench {
namespace {

// Task UIDs run from 1 to this count and resource UIDs from 1 to the next one, so every link and
// assignment drawn below names an element that exists. The buffer reserved in writePlan fits this
// count; a larger one needs more room there.
constexpr int taskCount = 200'000;
constexpr int resourceCount = 40;

// A small fixed generator, so that every run writes the same plan.
struct Random {
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  // Steps the state modulo 2^64 and takes its top 31 bits, since the low bits of such a generator
  // repeat in short cycles. The result lies in 0 to bound - 1, and bound must not be 0. Each call
  // moves the state on, so adding or dropping a draw anywhere changes everything generated after
  // it.
  std::uint32_t next(std::uint32_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33) % bound;
  }
};

// Holds for 0 to 99 only: 7 gives "07" and 17 gives "17", while 100 would give a character past
// '9'.
std::string two(int v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); }

std::string dateText(const DayDate& d, int hour) {
  return std::to_string(d.year) + "-" + two(static_cast<int>(d.month)) + "-" + two(static_cast<int>(d.day)) + "T" +
         two(hour) + ":00:00";
}

// Written the way Project itself writes: one element after another, no indentation.
void appendTask(std::string& out, int uid, Random& random) {
  static const char* const verbs[] = {"Survey", "Order", "Install", "Inspect", "Paint", "Wire", "Test", "Sign off"};
  static const char* const things[] = {"fittings", "archive shelves", "server room", "lift", "façade", "cabling"};
  int level = 1 + static_cast<int>(random.next(4));
  // The second draw happens only for levels 1 and 2, so the number of draws differs from task to
  // task.
  bool summary = level < 3 && random.next(5) == 0;
  int days = 1 + static_cast<int>(random.next(10));
  // Twenty tasks share each calendar day, weekends included: UIDs 1 to 19 start on 6 January 2020,
  // UID 20 on the 7th, and the last one 10,000 days after the first date.
  std::int64_t startDay = DayDate{2020, 1, 6}.julianDay() + uid / 20;
  std::string s = std::to_string(uid);
  out += "<Task><UID>" + s + "</UID><ID>" + s + "</ID><Name>";
  out += std::string(verbs[random.next(8)]) + " " + things[random.next(6)] + " " + s + "</Name>";
  out += "<WBS>" + std::to_string(uid / 1000 + 1) + "." + std::to_string(uid % 1000) + "</WBS>";
  out += "<OutlineLevel>" + std::to_string(level) + "</OutlineLevel>";
  out += "<Start>" + dateText(DayDate::fromJulianDay(startDay), 8) + "</Start>";
  // The start day counts as the first day of work, hence the - 1: a one-day task runs from 08:00
  // to 17:00 on the same date. The duration counts 8 hours a day, so 3 days become PT24H0M0S, in
  // step with the 480 MinutesPerDay in the plan's head.
  out += "<Finish>" + dateText(DayDate::fromJulianDay(startDay + days - 1), 17) + "</Finish>";
  out += "<Duration>PT" + std::to_string(days * 8) + "H0M0S</Duration>";
  out += "<Summary>" + std::string(summary ? "1" : "0") + "</Summary>";
  out += "<PercentComplete>" + std::to_string(random.next(101)) + "</PercentComplete>";
  // The first task has nothing before it, and the modulo by uid - 1 would divide by zero. For the
  // others it keeps the result at 1 or above: UID 2 can only link to 1, UID 3 to 2 or 1, UID 10 to
  // 9, 8 or 7. Links always point backwards, so they can't form a cycle.
  if (uid > 1) {
    out += "<PredecessorLink><PredecessorUID>" + std::to_string(uid - 1 - random.next(3) % (uid - 1)) +
           "</PredecessorUID><Type>" + std::to_string(random.next(4)) + "</Type></PredecessorLink>";
  }
  out += "</Task>\n";
}

void writePlan(const std::filesystem::path& path) {
  Random random;
  std::string out;
  // Slightly more than the finished plan needs, so the string isn't copied to a larger block while
  // it grows.
  out.reserve(80u << 20);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Project xmlns=\"" +
         std::string(ProjectXMLReader::projectNamespace) + "\">\n";
  out += "<Title>Generated plan</Title><StartDate>2020-01-06T08:00:00</StartDate>";
  out += "<MinutesPerDay>480</MinutesPerDay>\n<Tasks>\n";
  for (int uid = 1; uid <= taskCount; ++uid) appendTask(out, uid, random);
  out += "</Tasks>\n<Resources>\n";
  for (int r = 1; r <= resourceCount; ++r) {
    out += "<Resource><UID>" + std::to_string(r) + "</UID><Name>Crew " + std::to_string(r) + "</Name></Resource>\n";
  }
  out += "</Resources>\n<Assignments>\n";
  // Every fourth task gets one resource: UIDs 1, 5, 9 and so on, 50,000 assignments in all. The
  // draws carry on from the state the tasks left.
  for (int uid = 1; uid <= taskCount; uid += 4) {
    out += "<Assignment><TaskUID>" + std::to_string(uid) + "</TaskUID><ResourceUID>" +
           std::to_string(1 + random.next(resourceCount)) + "</ResourceUID></Assignment>\n";
  }
  out += "</Assignments>\n</Project>\n";
  std::ofstream file(path, std::ios::binary);
  if (!file.write(out.data(), static_cast<std::streamsize>(out.size()))) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

// The heads of small files of each kind, cycled through; each file is made unique by its tail.
std::vector<std::pair<std::string, std::string>> sampleHeads() {
  auto bytes = [](std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
  };
  std::string table = bytes({0x03, 124, 3, 5, 1, 0, 0, 0, 65, 0, 11, 0});
  table.resize(32, '\0');
  // The length is passed because the literal holds zero bytes; without it the string would end
  // after NAME. The resize calls around it pad with zeros, so that this part begins at offset 32
  // and the next at 64.
  table += std::string("NAME\0\0\0\0\0\0\0C", 12) + std::string(4, '\0') + bytes({10, 0});
  table.resize(64, '\0');
  table += "\x0D           ";
  // Used for both mpp and doc below: the two kinds begin with the same bytes and differ in their
  // extension.
  std::string compound = bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}) + std::string(1016, '\0');
  std::string plan = "<?xml version=\"1.0\"?>\n<Project xmlns=\"" + std::string(ProjectXMLReader::projectNamespace) +
                     "\"><Name>Small</Name></Project>\n";
  return {
      {"dbf", table},
      {"xml", plan},
      {"xml", "<?xml version=\"1.0\"?>\n<Workbook><Sheet/></Workbook>\n" + std::string(1500, ' ')},
      {"mpx", "MPX,Microsoft Project for Windows,4.0,ANSI\r\n"},
      {"mpp", compound},
      {"doc", compound},
      {"mdb", bytes({0, 1, 0, 0}) + "Standard Jet DB" + bytes({0, 1}) + std::string(2000, '\0')},
      {"txt", std::string(3000, 'a') + "\n"},
      {"csv", "id,name,amount\n1,Ada,12.50\n2,Grace,7.25\n"},
      {"bin", std::string(4096, '\x7F')},
  };
}

// Refuses a folder that already exists, so the generated files never mix with others. The ten
// heads take turns, a thousand files each: file 13 takes head 3 and becomes file13.mpx. The name
// goes after the head, which leaves the leading bytes as they were.
void writeDetectFolder(const std::filesystem::path& folder) {
  if (!std::filesystem::create_directory(folder)) throw std::runtime_error(folder.string() + " already exists");
  auto heads = sampleHeads();
  for (int i = 0; i < 10'000; ++i) {
    const auto& [extension, head] = heads[static_cast<std::size_t>(i) % heads.size()];
    std::string name = "file" + std::to_string(i) + "." + extension;
    std::ofstream file(folder / name, std::ios::binary);
    file << head << name;
  }
}

// The file is read once before the clock starts, so only the parsing is timed. From the second run
// on, emplace also destroys the previous plan within the timed span. The last plan stays and
// serves the table operations.
void runPlan(const std::filesystem::path& path) {
  FileBytes bytes = FileReading::read(path);
  std::string name = path.stem().string();
  std::optional<ProjectPlan> plan;
  double seconds = medianSeconds([&] { plan.emplace(ProjectXMLReader::read(bytes.view(), name)); });
  printResult("plan", seconds);
  std::fprintf(stderr, "plan: %zu tasks from %zu bytes\n", plan->tasks().size(), bytes.size());
  runTableOperations(*plan);
}

// Lists the folder itself, not its subfolders, before timing starts.
void runDetect(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  if (files.empty()) throw std::runtime_error("no files in " + folder.string());
  std::size_t recognised = 0;
  double seconds = medianSeconds([&] {
    // The block runs several times; without the reset the count would add up over the runs.
    recognised = 0;
    for (const auto& file : files) {
      if (FileKind::detect(file).kind() != FileKind::Kind::unknown) ++recognised;
    }
  });
  // Turned into a rate: 10,000 files in 0.5 seconds print 20000, so here a larger number is the
  // faster one.
  printResult("detect", static_cast<double>(files.size()) / seconds);
  std::fprintf(stderr, "detect: %zu files, %zu recognised\n", files.size(), recognised);
  runFolderOperations(folder);
}

const Registration registration([] {
  registerGenerator("plan", writePlan);
  registerGenerator("detect", writeDetectFolder);
  // The extension is compared exactly, so a name ending in .XML is not taken by this runner.
  registerRunner([](const std::filesystem::path& p) { return p.extension() == ".xml"; }, runPlan);
  registerRunner([](const std::filesystem::path& p) { return std::filesystem::is_directory(p); }, runDetect);
});

}  // namespace
}  // namespace vx::bench
