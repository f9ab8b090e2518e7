/*
 * Reads a Project XML plan from memory and builds a ProjectPlan. Expat reports element starts,
 * text and element ends to the Delegate, which tracks the path of open elements and commits tasks,
 * links, resources and assignments at their end tags. assemble() then joins resource names to
 * tasks, removes the project summary and null rows, and chooses the plan's name. An encoding the
 * parser cannot read is converted to UTF-8 and parsed from there. A file damaged after a task was
 * committed still yields a plan, unless entity expansion went over its limit.
 */
#include "VellumrixKit/Plan/ProjectXMLReader.h"

#include "TextKit/Text.h"
#include "VellumrixKit/Plan/XMLEncoding.h"

// Debian's libexpat is built with DTD support; the header declares the entity-amplification
// guard only when told so.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vx {
namespace {

// The element names the reader acts on; every other name is `other`.
enum class Tag : std::uint8_t {
  other,
  Project,
  Tasks,
  Task,
  PredecessorLink,
  PredecessorUID,
  Type,
  Resources,
  Resource,
  Assignments,
  Assignment,
  UID,
  ID,
  Name,
  OutlineLevel,
  OutlineNumber,
  WBS,
  Start,
  Finish,
  Duration,
  PercentComplete,
  Summary,
  Milestone,
  Notes,
  IsNull,
  TaskUID,
  ResourceUID,
};

struct TagName {
  std::string_view name;
  Tag tag;
};

// Names match exactly, case included. The length of a name is its group number in tagOf(), so a
// name of 16 characters or more needs a larger array there.
constexpr TagName tagNames[] = {
    {"Project", Tag::Project},
    {"Tasks", Tag::Tasks},
    {"Task", Tag::Task},
    {"PredecessorLink", Tag::PredecessorLink},
    {"PredecessorUID", Tag::PredecessorUID},
    {"Type", Tag::Type},
    {"Resources", Tag::Resources},
    {"Resource", Tag::Resource},
    {"Assignments", Tag::Assignments},
    {"Assignment", Tag::Assignment},
    {"UID", Tag::UID},
    {"ID", Tag::ID},
    {"Name", Tag::Name},
    {"OutlineLevel", Tag::OutlineLevel},
    {"OutlineNumber", Tag::OutlineNumber},
    {"WBS", Tag::WBS},
    {"Start", Tag::Start},
    {"Finish", Tag::Finish},
    {"Duration", Tag::Duration},
    {"PercentComplete", Tag::PercentComplete},
    {"Summary", Tag::Summary},
    {"Milestone", Tag::Milestone},
    {"Notes", Tag::Notes},
    {"IsNull", Tag::IsNull},
    {"TaskUID", Tag::TaskUID},
    {"ResourceUID", Tag::ResourceUID},
};

Tag tagOf(std::string_view localName) {
  // Names grouped by length: at most three comparisons per element.
  static const auto byLength = [] {
    std::array<std::vector<TagName>, 16> groups;
    for (const auto& entry : tagNames) groups[entry.name.size()].push_back(entry);
    return groups;
  }();
  // A longer name cannot be in the table, and its length must not be used as an index.
  if (localName.size() >= byLength.size()) return Tag::other;
  for (const auto& entry : byLength[localName.size()]) {
    if (entry.name == localName) return entry.tag;
  }
  return Tag::other;
}

// The last non-empty piece of a qualified name split at ":" (the whole name when none).
std::string_view localName(std::string_view qualified) {
  // Works from the end: "p:Task" gives "Task", while for "a:" the empty last piece is skipped and
  // "a" remains.
  std::size_t end = qualified.size();
  while (end > 0) {
    std::size_t colon = qualified.rfind(':', end - 1);
    std::size_t begin = colon == std::string_view::npos ? 0 : colon + 1;
    if (begin < end) return qualified.substr(begin, end - begin);
    if (colon == std::string_view::npos) break;
    end = colon;
  }
  return qualified;
}

// Most values are plain ASCII at both ends; only the rest goes through the Unicode trim.
std::string_view trimmed(std::string_view s) {
  auto plain = [](char c) { return c > ' ' && c < 0x7F; };
  if (s.empty() || (plain(s.front()) && plain(s.back()))) return s;
  return text::trimWhitespaceAndNewlines(s);
}

// Whether an element's text is read at its end: the root's children and the fields of a
// task, link, resource or assignment. Text elsewhere is never looked at, so it is not kept.
bool textIsRead(const std::vector<Tag>& path) {
  std::size_t n = path.size();
  // A child of the root counts even when its tag is other, because elementEnd() files its text in
  // project by name; Title and MinutesPerDay arrive this way.
  if (n == 2) return true;
  if (n < 3 || path[n - 1] == Tag::other) return false;
  Tag parent = path[n - 2];
  Tag grandparent = path[n - 3];
  return (parent == Tag::Task && grandparent == Tag::Tasks) ||
         (parent == Tag::PredecessorLink && grandparent == Tag::Task) ||
         (parent == Tag::Resource && grandparent == Tag::Resources) ||
         (parent == Tag::Assignment && grandparent == Tag::Assignments);
}

// True for "1" and for "true" in any ASCII case; anything else, empty text included, is false. The
// text must already be trimmed.
bool isFlag(std::string_view t) {
  if (t == "1") return true;
  if (t.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    char c = t[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != "true"[i]) return false;
  }
  return true;
}

// A few hundred bytes of nested entities must not become megabytes of tasks: the guard starts
// early and allows little growth. Plain Project XML expands no entities of its own.
constexpr float maximumAmplification = 4.0f;
// The ratio is enforced once the bytes read and expanded together reach this amount; below it, a
// small file may exceed the ratio.
constexpr unsigned long long amplificationThreshold = 64 * 1024;

}  // namespace

// Collects what the parser reports. At most one task, link, resource and assignment is open at a
// time; each is filled by the end tags of its fields and committed at its own end tag, so an
// element cut off by a broken file is never added.
class ProjectXMLReader::Delegate {
 public:
  struct Resource {
    // Stays -1 until a readable uid arrives; 0 is a valid uid and cannot serve as the mark.
    std::int64_t uid = -1;
    std::string name;
  };
  struct Assignment {
    std::int64_t task = -1;
    std::int64_t resource = -1;
  };

  explicit Delegate(XML_Parser parser) : parser_(parser) {}

  std::vector<Tag> path;
  // Pushed and popped together with path, so back() speaks for the innermost open element.
  std::vector<bool> collecting;  // per open element: whether its text is kept
  std::string rootChildName;     // the name of the open element right under the root
  // One buffer serves all depths. It is cleared at start and end tags alike, so a field never
  // inherits text from its parent or a sibling.
  std::string text;
  bool rootSeen = false;
  bool sawProject = false;
  std::map<std::string, std::string, std::less<>> project;
  std::vector<PlanTask> tasks;  // the rows committed, in file order
  // Grows in step with tasks; assemble() relies on the same index meaning the same row.
  std::vector<bool> nullTasks;  // each row's IsNull flag
  std::int64_t unreadableTasks = 0;
  std::optional<Row> current;
  std::optional<PlanTask::Link> link;
  std::vector<Resource> resources;
  std::optional<Resource> resource;
  std::vector<Assignment> assignments;
  std::optional<Assignment> assignment;

  void elementStart(std::string_view qualifiedName, const XML_Char** attributes);
  void characters(std::string_view s) {
    if (!collecting.empty() && collecting.back()) text.append(s);
  }
  void elementEnd();

 private:
  bool pathEndsWith(Tag parent, Tag last) const {
    return path.size() >= 2 && path[path.size() - 2] == parent && path.back() == last;
  }
  void acceptRoot(std::string_view local, const XML_Char** attributes);
  void taskField(Tag name, std::string_view t);

  XML_Parser parser_;
};

// A refused root stops the parser, so parse() reports an error with rootSeen set and sawProject
// clear, which read() turns into the "not a plan" failure.
void ProjectXMLReader::Delegate::acceptRoot(std::string_view local, const XML_Char** attributes) {
  rootSeen = true;
  if (local != "Project") {
    XML_StopParser(parser_, XML_FALSE);
    return;
  }
  // The array holds names and values by turns and ends with null. The parser is created without
  // namespace processing, so xmlns appears here as a plain attribute. A root without it is
  // accepted by its name alone.
  for (const XML_Char** a = attributes; *a; a += 2) {
    if (std::string_view(a[0]) == "xmlns" && std::string_view(a[1]).find(projectNamespace) == std::string_view::npos) {
      XML_StopParser(parser_, XML_FALSE);
      return;
    }
  }
  sawProject = true;
}

void ProjectXMLReader::Delegate::elementStart(std::string_view qualifiedName, const XML_Char** attributes) {
  std::string_view local = localName(qualifiedName);
  if (path.empty()) {
    acceptRoot(local, attributes);
    // A refused root is not pushed, which leaves path empty.
    if (!sawProject) return;
  }
  path.push_back(tagOf(local));
  collecting.push_back(textIsRead(path));
  if (path.size() == 2) rootChildName.assign(local);
  text.clear();

  if (pathEndsWith(Tag::Tasks, Tag::Task)) {
    current.emplace();
    // A task's default uid of 0 is valid, so a missing UID needs the mark -1, by which
    // elementEnd() counts the task as unreadable.
    current->task.uid = -1;
  } else if (pathEndsWith(Tag::Task, Tag::PredecessorLink)) {
    link = PlanTask::Link{-1, "FS"};
  } else if (pathEndsWith(Tag::Resources, Tag::Resource)) {
    resource = Resource{};
  } else if (pathEndsWith(Tag::Assignments, Tag::Assignment)) {
    assignment = Assignment{};
  }
}

// Stores the text of one direct child of the open task. Unreadable numbers take a default, and
// level and percentage are clamped, so 130 becomes 100.
void ProjectXMLReader::Delegate::taskField(Tag name, std::string_view t) {
  PlanTask& task = current->task;
  switch (name) {
    case Tag::UID: task.uid = parseWholeNumber(t).value_or(-1); break;
    case Tag::ID: task.id = parseWholeNumber(t).value_or(0); break;
    case Tag::Name: task.name.assign(t); break;
    case Tag::OutlineLevel:
      task.outlineLevel = std::clamp<std::int64_t>(parseWholeNumber(t).value_or(1), 0, 100);
      break;
    case Tag::OutlineNumber: task.outlineNumber.assign(t); break;
    case Tag::WBS:
      // WBS fills in only while no outline number is held; an OutlineNumber that follows replaces
      // it.
      if (task.outlineNumber.empty()) task.outlineNumber.assign(t);
      break;
    case Tag::Start: task.start = PlanTime::fromProjectText(t); break;
    case Tag::Finish: task.finish = PlanTime::fromProjectText(t); break;
    case Tag::Duration: task.durationMinutes = minutesFromDuration(t); break;
    case Tag::PercentComplete:
      task.percentComplete = std::clamp<std::int64_t>(parseWholeNumber(t).value_or(0), 0, 100);
      break;
    case Tag::Summary: task.isSummary = isFlag(t); break;
    case Tag::Milestone: task.isMilestone = isFlag(t); break;
    case Tag::Notes: task.notes.assign(t); break;
    case Tag::IsNull: current->isNull = isFlag(t); break;
    case Tag::PredecessorLink:
      // Runs at the link's own end tag, when its fields have been read. A link without a usable
      // predecessor uid is dropped.
      if (link && link->uid >= 0) task.predecessors.push_back(std::move(*link));
      link.reset();
      break;
    default: break;
  }
}

void ProjectXMLReader::Delegate::elementEnd() {
  // Expat can still report the end of an empty root element after the parser was stopped at its
  // start; nothing was pushed then.
  if (path.empty()) return;
  std::size_t n = path.size();
  Tag name = path[n - 1];
  Tag parent = n >= 2 ? path[n - 2] : Tag::other;
  Tag grandparent = n >= 3 ? path[n - 3] : Tag::other;
  bool hasParent = n >= 2;
  bool hasGrandparent = n >= 3;
  // A view into text, so every use has to come before text.clear() at the end.
  std::string_view t = trimmed(text);

  if (n == 2 && parent == Tag::Project) project.insert_or_assign(rootChildName, std::string(t));
  if (hasGrandparent && parent == Tag::PredecessorLink && grandparent == Tag::Task && link) {
    if (name == Tag::PredecessorUID) link->uid = parseWholeNumber(t).value_or(-1);
    if (name == Tag::Type) {
      static constexpr std::string_view types[] = {"FF", "FS", "SF", "SS"};
      // The number in the file is the index: 0 gives FF, 1 FS, 2 SF and 3 SS. Unreadable text
      // falls back to FS, and 7 is clamped to SS.
      link->type = types[std::clamp<std::int64_t>(parseWholeNumber(t).value_or(1), 0, 3)];
    }
  }
  if (hasGrandparent && parent == Tag::Task && grandparent == Tag::Tasks && current) taskField(name, t);
  if (hasGrandparent && parent == Tag::Resource && grandparent == Tag::Resources && resource) {
    if (name == Tag::UID) resource->uid = parseWholeNumber(t).value_or(-1);
    if (name == Tag::Name) resource->name.assign(t);
  }
  if (hasGrandparent && parent == Tag::Assignment && grandparent == Tag::Assignments && assignment) {
    if (name == Tag::TaskUID) assignment->task = parseWholeNumber(t).value_or(-1);
    if (name == Tag::ResourceUID) assignment->resource = parseWholeNumber(t).value_or(-1);
  }

  // Closing a container commits it. A task without a usable uid is counted and dropped, since
  // links and assignments could not refer to it.
  if (hasParent && parent == Tag::Tasks && name == Tag::Task && current) {
    if (current->task.uid < 0) {
      ++unreadableTasks;
    } else {
      tasks.push_back(std::move(current->task));
      nullTasks.push_back(current->isNull);
    }
    current.reset();
  } else if (hasParent && parent == Tag::Resources && name == Tag::Resource && resource) {
    if (resource->uid >= 0) resources.push_back(std::move(*resource));
    resource.reset();
  } else if (hasParent && parent == Tag::Assignments && name == Tag::Assignment && assignment) {
    // Kept even if a uid is -1: resources and tasks with negative uids are not stored, so such an
    // assignment matches nothing in assemble().
    assignments.push_back(*assignment);
    assignment.reset();
  }
  path.pop_back();
  collecting.pop_back();
  text.clear();
}

namespace {

// Outcome of one parse. The parser is freed when parse() returns, so from then on only the data
// collected in the delegate may be used, not its parser pointer.
struct ParseResult {
  std::unique_ptr<ProjectXMLReader::Delegate> delegate;
  bool ok = false;
  XML_Error error = XML_ERROR_NONE;
  std::int64_t line = 1;
  std::string unknownEncoding;
};

// A single-byte encoding is mapped for the parser; any other is noted and refused, and the
// caller reads the file again converted to UTF-8.
int handleUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
  *static_cast<std::string*>(data) = name;
  // The name is noted before any test, because parseInItsEncoding() looks the encoding up by it
  // after this pass has failed.
  auto encoding = XMLEncoding::named(name);
  if (!encoding || !encoding->isSingleByte()) return XML_STATUS_ERROR;
  auto map = encoding->byteMap();
  std::copy(map.begin(), map.end(), info->map);
  // No conversion function is needed, as one byte is one character in the encodings accepted here.
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

// One pass of the parser over the bytes. encoding, when given, overrides the declared one.
ParseResult parse(std::string_view bytes, const char* encoding) {
  ParseResult result;
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate(encoding),
                                                                                       &XML_ParserFree);
  if (!parser) throw std::bad_alloc();
  XML_Parser p = parser.get();
  result.delegate = std::make_unique<ProjectXMLReader::Delegate>(p);
  // Room for every task of a typical file at once (a task element takes a few hundred bytes
  // at the least); pages are only touched as tasks arrive, so regrowth copies are what it saves.
  result.delegate->tasks.reserve(std::min<std::size_t>(bytes.size() / 320, std::size_t{1} << 22));
  // The handlers below get this pointer back as their first argument; the delegate lives on the
  // heap, so it stays valid when result is returned.
  XML_SetUserData(p, result.delegate.get());
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, maximumAmplification);
  XML_SetBillionLaughsAttackProtectionActivationThreshold(p, amplificationThreshold);
  XML_SetUnknownEncodingHandler(p, handleUnknownEncoding, &result.unknownEncoding);
  XML_SetElementHandler(
      p,
      [](void* d, const XML_Char* name, const XML_Char** attributes) {
        static_cast<ProjectXMLReader::Delegate*>(d)->elementStart(name, attributes);
      },
      [](void* d, const XML_Char*) { static_cast<ProjectXMLReader::Delegate*>(d)->elementEnd(); });
  XML_SetCharacterDataHandler(p, [](void* d, const XML_Char* s, int length) {
    static_cast<ProjectXMLReader::Delegate*>(d)->characters(std::string_view(s, static_cast<std::size_t>(length)));
  });

  // The whole buffer at once; only a file beyond what one call can take goes in pieces.
  constexpr std::size_t maximumPiece = std::size_t{1} << 30;
  XML_Status status = XML_STATUS_OK;
  // The loop tests at its end so that an empty buffer still gets one final call, in which the
  // parser reports the missing root. Pieces of at most 2^30 bytes fit the int length of XML_Parse,
  // and the final flag goes with the last piece alone.
  do {
    std::size_t piece = std::min(bytes.size(), maximumPiece);
    bool last = piece == bytes.size();
    status = XML_Parse(p, bytes.data(), static_cast<int>(piece), last ? XML_TRUE : XML_FALSE);
    bytes.remove_prefix(piece);
  } while (status == XML_STATUS_OK && !bytes.empty());

  result.ok = status == XML_STATUS_OK;
  // A parser stopped by acceptRoot() ends up here as well. Error and line must be fetched now,
  // while the parser exists.
  if (!result.ok) {
    result.error = XML_GetErrorCode(p);
    result.line = std::max<std::int64_t>(1, static_cast<std::int64_t>(XML_GetCurrentLineNumber(p)));
  }
  return result;
}

// Takes the rows out of the delegate.
ProjectPlan assemble(ProjectXMLReader::Delegate& d, std::string_view fallbackName) {
  std::unordered_map<std::int64_t, std::string> resourceNames;
  // The first resource of a shared uid keeps its name.
  for (const auto& r : d.resources) resourceNames.try_emplace(r.uid, r.name);
  std::unordered_map<std::int64_t, std::vector<std::string>> resourcesByTask;
  if (!resourceNames.empty()) {
    for (const auto& a : d.assignments) {
      auto it = resourceNames.find(a.resource);
      // Assignments to unknown or unnamed resources add nothing. The order of the assignments in
      // the file becomes the order of a task's resources.
      if (it != resourceNames.end() && !it->second.empty()) resourcesByTask[a.task].push_back(it->second);
    }
  }

  // The plan keeps the rows in place: on this scale fresh memory costs more than the parse.
  std::vector<PlanTask>& tasks = d.tasks;
  // A copy, not a view, because the row it comes from is overwritten or cut off below.
  std::optional<std::string> summaryName;
  std::size_t kept = 0;
  // Closes the gaps in place: kept never passes i, so a row is moved only onto one already dealt
  // with. With rows 0 to 3, where 0 is the project summary and 2 is null, row 1 moves to 0, row 3
  // to 1, and kept ends at 2. The null flags are not moved, so they are read by the old index i.
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    bool projectSummary = tasks[i].outlineLevel == 0 && tasks[i].uid == 0;
    if (projectSummary && !summaryName) summaryName = tasks[i].name;
    if (projectSummary || d.nullTasks[i]) continue;
    // The test avoids moving a row onto itself. From here on the task is at kept, not at i.
    if (kept != i) tasks[kept] = std::move(tasks[i]);
    if (auto it = resourcesByTask.find(tasks[kept].uid); it != resourcesByTask.end())
      tasks[kept].resources = it->second;
    ++kept;
  }
  tasks.resize(kept);

  auto projectField = [&d](std::string_view key) -> std::optional<std::string_view> {
    auto it = d.project.find(key);
    if (it == d.project.end()) return std::nullopt;
    return it->second;
  };
  std::string_view name;
  // The first candidate that is not blank wins: Title, then Name, then the name of the project
  // summary task, then the caller's fallback. The views point into d.project and summaryName,
  // which outlive name.
  for (auto candidate : {projectField("Title"), projectField("Name"),
                         summaryName ? std::optional<std::string_view>(*summaryName) : std::nullopt,
                         std::optional<std::string_view>(fallbackName)}) {
    if (!candidate) continue;
    name = text::trimWhitespaceAndNewlines(*candidate);
    if (!name.empty()) break;
  }
  // Applies to whichever candidate won, so "Plan.xml" becomes "Plan"; the match is case-sensitive.
  if (name.ends_with(".xml")) name.remove_suffix(4);

  auto minutesPerDay = parseWholeNumber(projectField("MinutesPerDay").value_or(""));
  // A missing field is parsed as empty text and gives none, whereupon the ProjectPlan constructor
  // falls back to the times of the tasks.
  auto time = [&](std::string_view key) { return PlanTime::fromProjectText(projectField(key).value_or("")); };
  ProjectPlan plan(std::string(name), std::move(tasks), minutesPerDay.value_or(480), time("StartDate"),
                   time("FinishDate"));
  plan.unreadableTasks = d.unreadableTasks;
  return plan;
}

}  // namespace

// The line goes into the message for damaged XML only.
ProjectXMLReader::Failure::Failure(Kind kind, std::int64_t line) : kind_(kind), line_(line) {
  message_ = kind == Kind::malformed ? "Project XML is damaged near line " + std::to_string(line)
                                     : std::string("not a Microsoft Project XML plan");
}

namespace {

ParseResult parseInItsEncoding(std::string_view bytes) {
  std::optional<XMLEncoding> whole;
  // Three ways lead on from here: UTF-8 or UTF-16 settled by the first bytes is imposed on the
  // parser, UTF-32 is converted first, and in all other cases the parser goes by the declaration.
  if (auto settled = XMLEncoding::fromFirstBytes(bytes)) {
    // A byte-order mark decides over the declaration; the parser reads UTF-8 and UTF-16 itself.
    if (!settled->starts_with("UTF-32")) return parse(bytes, std::string(*settled).c_str());
    whole = XMLEncoding::named(*settled);
    if (!whole) return parse(bytes, nullptr);
  } else {
    ParseResult result = parse(bytes, nullptr);
    // Only an encoding the parser refused is worth a second attempt; damaged XML would fail again
    // after conversion.
    if (result.ok || result.error != XML_ERROR_UNKNOWN_ENCODING) return result;
    whole = XMLEncoding::named(result.unknownEncoding);
    // Without a converter the first result stands, and read() reports its error.
    if (!whole) return result;
  }
  // Decoded as a whole and parsed as UTF-8; line breaks survive, so lines still count true.
  return parse(whole->toUTF8(bytes), "UTF-8");
}

}  // namespace

ProjectPlan ProjectXMLReader::read(std::string_view bytes, std::string_view fallbackName) {
  ParseResult result = parseInItsEncoding(bytes);
  Delegate& d = *result.delegate;
  if (result.ok) {
    if (!d.sawProject) throw Failure::notProjectXML();
    return assemble(d, fallbackName);
  }
  // Comes before the partial-plan branch, so a file that expands too much is rejected even when
  // tasks were already read.
  if (result.error == XML_ERROR_AMPLIFICATION_LIMIT_BREACH) throw Failure::malformed(result.line);
  if (d.sawProject) {
    // With no committed task there is nothing to show, so the damage is reported instead of an
    // empty plan.
    if (d.tasks.empty()) throw Failure::malformed(result.line);
    ProjectPlan plan = assemble(d, fallbackName);
    plan.cutShortAtLine = result.line;
    return plan;
  }
  // The parser was stopped at a foreign root. Without any root, the last line below reports damage
  // instead.
  if (d.rootSeen) throw Failure::notProjectXML();
  throw Failure::malformed(result.line);
}

// Adds up number and designator pairs: "PT8H30M0S" gives 480 + 30 + 0 = 510 minutes, and "P1DT2H"
// gives 1440 + 120 = 1560. An unknown designator makes the whole text no duration.
std::optional<std::int64_t> ProjectXMLReader::minutesFromDuration(std::string_view text) {
  std::string_view t = text::trim(text);
  if (t.empty() || t[0] != 'P') return std::nullopt;
  std::string number;
  bool time = false;
  bool sawDesignator = false;
  double total = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(t.data());
  auto length = static_cast<std::int32_t>(t.size());
  for (std::int32_t i = 1; i < length;) {
    std::int32_t begin = i;
    UChar32 c;
    // Advances i past one code point. Ill-formed UTF-8 gives a negative c, which is neither
    // numeric nor a designator, so the result is none.
    U8_NEXT(p, i, length, c);
    if (c == 'T') {
      time = true;
      continue;
    }
    bool numeric =
        (c >= '0' && c <= '9') || c == '.' || (c >= 0x80 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE);
    if (numeric) {
      // Appends the whole encoded character, which for a non-ASCII digit is several bytes;
      // parseDecimal decides whether the number is readable.
      number.append(t.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin)));
      continue;
    }
    auto value = text::parseDecimal(number);
    if (!value) return std::nullopt;
    // The same letter depends on the T: M after it means minutes, while M before it, the months of
    // ISO 8601, is refused for having no fixed length.
    if (time && c == 'H') {
      total += *value * 60;
    } else if (time && c == 'M') {
      total += *value;
    } else if (time && c == 'S') {
      total += *value / 60;
    } else if (!time && c == 'D') {
      // A day counts 24 hours here, not the plan's minutesPerDay.
      total += *value * 1440;
    } else if (!time && c == 'W') {
      total += *value * 7 * 1440;
    } else {
      return std::nullopt;
    }
    number.clear();
    sawDesignator = true;
  }
  // Digits or a T after the last designator are ignored; no designator at all is no duration.
  if (!sawDesignator) return std::nullopt;
  // The bound keeps the conversion to a 64-bit integer in range. Rounding is to the nearest
  // minute, halves away from zero: PT30S gives 1, PT20S gives 0.
  if (!std::isfinite(total) || std::abs(total) > 1e12) return std::nullopt;
  return static_cast<std::int64_t>(std::round(total));
}

}  // namespace vx
