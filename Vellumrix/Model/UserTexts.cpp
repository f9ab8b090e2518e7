/*
 * Turns errors, table notes, filter conditions, cell values and file kinds into the localized
 * texts the user reads. An error arrives as an exception pointer; errorDescription rethrows it and
 * the matching handler picks the sentence. loadErrorMessage sets that sentence inside a wider one,
 * while dbfErrorMessage and projectXMLFailureMessage try their own error type first and leave the
 * rest to loadErrorMessage. Many of the switches let their last cases break to a return after the
 * switch, so a value without a case there still gets a text. No state is kept between calls.
 */
#include "Vellumrix/Model/UserTexts.h"

#include <new>
#include <system_error>

#include "TextKit/Text.h"
#include "Vellumrix/Model/AtomicSave.h"
#include "Vellumrix/Model/Localization.h"
#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/FileReadError.h"
#include "VellumrixKit/Export/SQLiteExport.h"
#include "VellumrixKit/Export/TableExport.h"
#include "VellumrixKit/Plan/ProjectXMLReader.h"

namespace vx {
namespace {

// The system's reason for an error number, as a sentence ends.
std::string reason(int errorNumber) {
  // The text comes without a full stop, because callers set it in the middle or at the end of
  // their own sentence and add the stop themselves.
  std::string text = std::generic_category().message(errorNumber);
  return text.empty() ? localized("Unknown error") : text;
}

std::string tooLargeSentence() {
  return localized(
      "The workbook would be larger than 4 GB, more than an .xlsx file can hold. Export to CSV or SQLite instead, or "
      "search first to export fewer rows.");
}

// Takes the kind alone, except for a field without a type, where the sentence also names the
// field's number. A kind without a case gets the general sentence about a damaged header.
std::string dbfErrorSentence(const DBFError& error) {
  switch (error.kind()) {
    case DBFError::Kind::notDBF:
      return localized("This isn’t a dBase or FoxPro table: its first bytes don’t match the format.");
    case DBFError::Kind::encrypted:
      return localized(
          "This dBase IV table is encrypted. Vellumrix can’t read encrypted tables; open it in dBase with its password "
          "and save a copy without encryption.");
    case DBFError::Kind::noFields: return localized("This table’s header is damaged: it lists no fields.");
    case DBFError::Kind::recordLengthDamaged:
      return localized(
          "This table’s header is damaged: its record length is shorter than its fields, and the file’s size doesn’t "
          "fit either length.");
    case DBFError::Kind::fieldWithoutType:
      return localizedFormat("This table’s header is damaged: field %lld has no type.", {error.fieldNumber()});
  }
  return localized("This table’s header is damaged.");
}

std::string projectXMLSentence(const ProjectXMLReader::Failure& failure) {
  if (failure.kind() == ProjectXMLReader::Failure::Kind::notProjectXML) {
    return localized("This XML file isn’t a Microsoft Project plan.");
  }
  return localizedFormat("This Project XML file is damaged near line %lld.", {failure.line()});
}

// Tells whether a line break starts at byte i and sets length to its bytes, leaving length
// untouched otherwise. The one-byte breaks are 0A to 0D; C2 85 is U+0085, and E2 80 A8 and E2 80
// A9 are U+2028 and U+2029. The size checks keep a sequence cut off at the end of the text from
// being read past it. i must be below s.size().
bool isLineBreak(std::string_view s, std::size_t i, std::size_t& length) {
  auto byte = static_cast<unsigned char>(s[i]);
  if (byte >= 0x0A && byte <= 0x0D) return (length = 1), true;
  if (byte == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return (length = 2), true;
  if (byte == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
    return (length = 3), true;
  }
  return false;
}

// The first piece of a text split at its line breaks, empty pieces dropped.
std::string_view firstLine(std::string_view s) {
  // Leading breaks are skipped first, so "\n\nAlpha\nBeta" gives "Alpha", and a text of breaks
  // alone gives an empty view. CR LF counts as two breaks with an empty piece between them.
  std::size_t i = 0, length = 0;
  while (i < s.size() && isLineBreak(s, i, length)) i += length;
  std::size_t start = i;
  while (i < s.size() && !isLineBreak(s, i, length)) ++i;
  return s.substr(start, i - start);
}

// Where a failed write was to land, its links and ".." resolved as far as the folders exist.
std::string landingText(const FileWriteError& error) {
  std::error_code failed;
  // weakly_canonical accepts a path whose last parts do not exist yet, which a failed write may
  // well have. If resolving fails, the landing path is shown as it stands.
  std::filesystem::path shown = std::filesystem::weakly_canonical(error.landing(), failed);
  return pathText(failed ? error.landing() : shown);
}

// Gives the first line, shortened to the character limit, with an ellipsis when something was left
// out: "A\nB" gives "A …".
std::string oneLineText(std::string_view text) {
  bool multiline = text.find_first_of("\n\r") != std::string_view::npos;
  std::string_view line = multiline ? firstLine(text) : text;
  bool cut = false;
  // size() counts bytes, and a text never has more characters than bytes, so a line within the
  // limit in bytes needs no character count.
  if (line.size() > oneLineCharacterLimit) {
    std::string_view prefix = text::characterPrefix(line, oneLineCharacterLimit);
    // A line over the limit in bytes may still be within it in characters, as with accented
    // letters; the prefix is then the whole line and no ellipsis is due.
    cut = prefix.size() < line.size();
    line = prefix;
  }
  std::string out(line);
  if (multiline || cut) out += " \u2026";
  return out;
}

}  // namespace

// The titles follow the order of defaultColumnNames(), since PlanDocument hands them to the plan
// as one list.
std::vector<std::string> planColumnTitles() {
  std::vector<std::string> titles;
  for (const std::string& name : ProjectPlan::defaultColumnNames()) titles.push_back(localized(name));
  return titles;
}

// Handlers are tried from top to bottom, so a derived type has to stand above its base:
// filesystem_error above system_error, and bad_alloc above std::exception. A new error type
// derived from std::exception belongs above that last handler, or its what() is shown instead of a
// sentence of its own.
std::string errorDescription(std::exception_ptr error) {
  try {
    // A null pointer must not be rethrown; it skips the handlers and ends at the unknown-error
    // sentence.
    if (error) std::rethrow_exception(error);
  } catch (const FileChangedError& e) {
    return localizedFormat("The file “%@” couldn’t be read: it changed on disk while Vellumrix was reading it.",
                           {fileNameText(e.path())});
  } catch (const FileReadError& e) {
    return localizedFormat("The file “%@” couldn’t be read: %@.", {fileNameText(e.path()), reason(e.errorNumber())});
  } catch (const WriteProtectedError& e) {
    return localizedFormat("You don’t have permission to replace “%@”.", {fileNameText(e.path())});
  } catch (const FileWriteError& e) {
    // Through a link, the whole path it leads to: its folder may be what is missing.
    const std::string file = e.throughLink() ? landingText(e) : fileNameText(e.path());
    return localizedFormat("The file “%@” couldn’t be saved: %@.", {file, reason(e.errorNumber())});
  } catch (const std::filesystem::filesystem_error& e) {
    return localizedFormat("The file “%@” couldn’t be read: %@.", {fileNameText(e.path1()), reason(e.code().value())});
  } catch (const std::system_error& e) {
    // There is no path to name here, so the system's reason stands alone and gets its full stop.
    return reason(e.code().value()) + ".";
  } catch (const SQLiteExport::Failure& e) {
    return "SQLite: " + text::decodeUTF8(e.message());
  } catch (const TableExport::Failure&) {
    return tooLargeSentence();
  } catch (const DBFError& e) {
    return dbfErrorSentence(e);
  } catch (const ProjectXMLReader::Failure& e) {
    return projectXMLSentence(e);
  } catch (const std::bad_alloc&) {
    return localized("There isn’t enough memory.");
  } catch (const std::exception& e) {
    return text::decodeUTF8(e.what());
  } catch (...) {
  }
  return localized("An unknown error occurred.");
}

std::string exportErrorMessage(std::exception_ptr error) { return errorDescription(error); }

// The inner text is a whole sentence with its own full stop, so the format adds none.
std::string loadErrorMessage(std::exception_ptr error) {
  return localizedFormat("Vellumrix couldn’t read this file: %@", {errorDescription(error)});
}

std::string folderReadFailureMessage(const std::filesystem::path& folder, int errorNumber) {
  return localizedFormat("Vellumrix couldn’t read the files in “%@”: %@.", {fileNameText(folder), reason(errorNumber)});
}

// A table format error is a full explanation and is shown without the "couldn't read this file"
// opening. Other errors, and a null pointer, get that opening from loadErrorMessage.
std::string dbfErrorMessage(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const DBFError& e) {
    return dbfErrorSentence(e);
  } catch (...) {
  }
  // The handler above swallowed only the rethrown exception; the pointer still holds it, so it can
  // be rethrown and described again.
  return loadErrorMessage(error);
}

// Works like dbfErrorMessage, with the plan reader's failure as the one shown without an opening.
std::string projectXMLFailureMessage(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ProjectXMLReader::Failure& e) {
    return projectXMLSentence(e);
  } catch (...) {
  }
  return loadErrorMessage(error);
}

// Shows the whole path rather than the file name, so that the user can find the file that was set
// aside.
std::string settingsKeptAsideMessage(const std::filesystem::path& keptAs) {
  return localizedFormat(
      "Vellumrix couldn’t use your settings file as it was, so it kept it as “%@” and saved your settings in a new "
      "one.",
      {pathText(keptAs)});
}

std::string settingsSaveFailureMessage(const FileWriteError& error) {
  const int number = error.errorNumber();
  // These three mean no access, an operation not permitted and a read-only file system, the cases
  // where checking write permission is useful advice.
  if (number == EACCES || number == EPERM || number == EROFS) {
    return localizedFormat(
        "Your settings couldn’t be saved: %@. They apply until you quit Vellumrix; check that you may write to “%@”.",
        {reason(number), landingText(error)});
  }
  // A full disk, say: advice about permissions would mislead.
  return localizedFormat("Your settings couldn’t be saved in “%@”: %@. They apply until you quit Vellumrix.",
                         {landingText(error), reason(number)});
}

// The unknown reason breaks out to the general sentence at the end, which also serves a value
// without a case.
std::string explanation(ai::AIUnavailableReason reason) {
  using R = ai::AIUnavailableReason;
  switch (reason) {
    case R::olderMacOS: return localized("Asking in plain English needs macOS 26 or later.");
    case R::deviceNotEligible:
      return localized("This Mac can’t run Apple Intelligence, so asking in plain English isn’t available.");
    case R::appleIntelligenceOff:
      return localized(
          "Turn on Apple Intelligence in System Settings › Apple Intelligence & Siri to ask tables in plain English.");
    case R::modelNotReady: return localized("Apple Intelligence is still getting ready. Try again when it’s done.");
    case R::turnedOff: return localized("Asking in plain English is turned off in Settings.");
    case R::unknown: break;
  }
  return localized("Apple Intelligence isn’t available right now.");
}

// Takes the availability as it is now as well as the kind of failure, because only the unavailable
// case needs a reason and the kind carries none.
std::string message(ai::AIFailure::Kind kind, const ai::AIAvailability& current) {
  using K = ai::AIFailure::Kind;
  switch (kind) {
    case K::refusal:
    case K::guardrail:
      return localized("Apple Intelligence wouldn’t answer that question. Try different words, or use Search.");
    case K::context: return localized("This table has too many fields to ask about at once. Use Search instead.");
    case K::rateLimited: return localized("Apple Intelligence is busy. Try again in a moment.");
    // When no reason is given, unknown stands in, and explanation() answers that Apple
    // Intelligence isn't available right now.
    case K::unavailable: return explanation(current.reason().value_or(ai::AIUnavailableReason::unknown));
    case K::language: return localized("Apple Intelligence doesn’t support this language yet.");
    case K::timeout: return localized("Apple Intelligence took too long. Try again.");
    // These three share the closing advice to name a field or a value.
    case K::decoding:
    case K::cancelled:
    case K::error: break;
  }
  return localized(
      "That question didn’t turn into a filter on this table’s fields. Try naming a field or a value, or use Search.");
}

std::string message(const DBFNote& note) {
  using K = DBFNote::Kind;
  switch (note.kind()) {
    case K::truncated:
      // The promised count chooses between the two wordings, since it is the number next to the
      // noun: 1 promised and 0 found reads "promises 1 record but the file holds 0".
      return localizedCount(
          note.promised(),
          "The header promises %lld record but the file holds %lld: it looks cut short (an interrupted copy?). The "
          "records that are there are shown.",
          "The header promises %lld records but the file holds %lld: it looks cut short (an interrupted copy?). The "
          "records that are there are shown.",
          {note.promised(), note.found()});
    case K::countMissing:
      // Here the header's count is 0, so the wording goes by the records found.
      return localizedCount(note.found(), "The header’s record count was 0, but %lld record follows it. It’s shown.",
                            "The header’s record count was 0, but %lld records follow it. They’re shown.",
                            {note.found()});
    case K::memoMissing:
      return localizedFormat(
          "Long text (memo) fields are kept in a separate file, %@, which isn’t next to this table. Copy it into the "
          "same folder, then choose Reload.",
          {text::decodeUTF8(note.expected())});
    case K::memoNeedsAccess:
      return localizedFormat(
          "Long text (memo) fields are kept in %@ next to this table, but Vellumrix may not read it. Check its "
          "permissions, or choose a folder that holds a copy Vellumrix can read.",
          {text::decodeUTF8(note.expected())});
    case K::codePageUnavailable:
      // Ungrouped keeps the number a name: 1252, not 1,252.
      return localizedFormat(
          "The table says it uses code page %lld, which Vellumrix can’t decode. A close one was used; pick another "
          "from "
          "Code Page if letters look wrong.",
          {Ungrouped{note.codePage()}});
    case K::recordLengthFixed:
      return localizedFormat(
          "The header gives a record length of %lld bytes, shorter than the fields it lists. Vellumrix used the "
          "fields’ total, %lld bytes, which fits the file.",
          {note.header(), note.used()});
    case K::countStale:
      // The two counts differ, so at most one of them is 1.
      if (note.found() == 1) {
        // The header's count is not 1 here, so its noun is plural while the verb is singular: a
        // header of 5 with 1 found reads "counts 5 records, but 1 follows it".
        return localizedFormat(
            "The header counts %lld records, but %lld follows it (the program that wrote it didn’t update the count). "
            "It’s shown.",
            {note.header(), note.found()});
      }
      // More or fewer than one record was found, so only the header's noun varies: a header of 1
      // with 3 found reads "counts 1 record, but 3 follow it". The found count is passed twice
      // because the text has three places to fill.
      return localizedCount(
          note.header(),
          "The header counts %lld record, but %lld follow it (the program that wrote it didn’t update the count). "
          "All %lld are shown.",
          "The header counts %lld records, but %lld follow it (the program that wrote it didn’t update the count). "
          "All %lld are shown.",
          {note.header(), note.found(), note.found()});
    case K::fieldsLongerThanRecord: break;
  }
  return localized("The header lists more fields than fit in a record, so the last fields show blank.");
}

// Puts one filter condition into words, such as "Price > 100", using the column's name and the
// value as the condition holds it.
std::string summary(const RecordFilter::Condition& condition, const std::vector<ColumnInfo>& columns) {
  // The negative test comes before the cast to size_t, which would turn -1 into a huge index.
  // Index 5 in a table of 5 columns is out of range too, and the name is then "?".
  bool known = condition.column >= 0 && condition.column < static_cast<std::int64_t>(columns.size());
  const ColumnInfo* column = known ? &columns[static_cast<std::size_t>(condition.column)] : nullptr;
  std::string name = column ? column->name : "?";
  std::string value = condition.value;
  if (column && column->kind == ColumnKind::boolean) {
    // Whichever spelling parseBool accepts is shown as Yes or No; a value it cannot parse stays as
    // written.
    if (auto truth = RecordFilter::parseBool(condition.value)) value = localized(*truth ? "Yes" : "No");
  }
  // Only the between case uses the second value; when it is absent, that place in the text is
  // empty.
  std::string second = condition.value2.value_or("");
  using Op = RecordFilter::Op;
  switch (condition.op) {
    case Op::equals: return localizedFormat("%@ is “%@”", {name, value});
    case Op::notEquals: return localizedFormat("%@ isn’t “%@”", {name, value});
    case Op::contains: return localizedFormat("%@ contains “%@”", {name, value});
    case Op::startsWith: return localizedFormat("%@ starts with “%@”", {name, value});
    // The four comparisons are built from signs, with no words to translate.
    case Op::greaterThan: return name + " > " + value;
    case Op::lessThan: return name + " < " + value;
    case Op::atLeast: return name + " \u2265 " + value;
    case Op::atMost: return name + " \u2264 " + value;
    case Op::between: return localizedFormat("%@ from %@ to %@", {name, value, second});
    case Op::isEmpty: return localizedFormat("%@ is empty", {name});
    case Op::isNotEmpty: break;
  }
  return localizedFormat("%@ isn’t empty", {name});
}

// oneLine shortens text cells only; the other kinds give the same text either way. Numbers and
// dates leave the switch and use the cell's own text().
std::string displayText(const CellValue& cell, bool oneLine) {
  using K = CellValue::Kind;
  switch (cell.kind()) {
    case K::text: return oneLine ? oneLineText(cell.string()) : cell.string();
    case K::boolean: return localized(cell.boolValue() ? "Yes" : "No");
    case K::binary: return localizedFormat("(object, %@)", {byteCountText(cell.byteCount())});
    // An unreadable cell carries a short tag in its string that says why. The tag is compared
    // exactly, and one that matches none of the three is shown as a damaged memo.
    case K::unreadable:
      if (cell.string() == "memo") return localized("(in the memo file)");
      if (cell.string() == "value") return localized("(damaged value)");
      if (cell.string() == "changed") return localized("(changed on disk)");
      return localized("(damaged memo)");
    // A null cell shows as blank, like a cell with empty text.
    case K::null: return {};
    case K::number:
    case K::integer:
    case K::date:
    case K::dateTime: break;
  }
  return cell.text();
}

std::string localizedName(DBFFlavor flavor) {
  // The qualifier is needed: the string being declared is already in scope here and hides the
  // function of the same name.
  std::string name(vx::name(flavor));
  // Only this flavour's name goes through translation; the others are shown as they are.
  return flavor == DBFFlavor::clipperSix ? localized(name) : name;
}

std::string displayName(AccessVersion version) {
  std::string name(title(version));
  // As with table flavours, only some names are translated, here those of two versions.
  return version == AccessVersion::ace16 || version == AccessVersion::ace17 ? localized(name) : name;
}

std::string displayName(CodePage page) {
  // Numbers in code page names are names, never grouped: "Code page 1200".
  return localized(page.name());
}

std::string displayName(CodePageSource source) {
  switch (source.kind) {
    case CodePageSource::Kind::languageDriver: return localized("from the file");
    case CodePageSource::Kind::cpgFile: return localized("from its .cpg file");
    case CodePageSource::Kind::guessed: return localized("guessed");
    case CodePageSource::Kind::chosen: break;
  }
  // Reached by a code page the user chose.
  return localized("your choice");
}

// A table is named by its flavour and an Access file by its version when that is known; other
// kinds use their own title.
std::string displayName(const FileKind& kind) {
  switch (kind.kind()) {
    case FileKind::Kind::dbf: return localizedFormat("%@ table", {localizedName(kind.flavor())});
    case FileKind::Kind::access:
      // Without a version, control moves on to the kind's general title.
      if (auto version = kind.accessVersion()) return "Microsoft " + displayName(*version);
      return localized(kind.title());
    default: return localized(kind.title());
  }
}

// A kind that is not planned, or a value without a case, is labelled as not supported.
std::string supportLabel(const FileKind& kind) {
  switch (kind.support()) {
    case FileKind::Support::opensNow: return localized("Opens now");
    case FileKind::Support::recognised: return localized("Recognised");
    case FileKind::Support::notPlanned: break;
  }
  return localized("Not supported");
}

// Tables and Project XML plans have colours of their own and unidentified files are gray. The
// default gives orange to the remaining kinds, and to a kind added later until it gets a case.
Tint tint(const FileKind& kind) {
  switch (kind.kind()) {
    case FileKind::Kind::dbf: return Tint::indigo;
    case FileKind::Kind::projectXML: return Tint::teal;
    case FileKind::Kind::other:
    case FileKind::Kind::unknown: return Tint::gray;
    default: return Tint::orange;
  }
}

std::string changedOnDiskMessage(const std::filesystem::path& file) {
  return localizedFormat("“%@” changed on disk after Vellumrix read it. Choose Reload to see it as it is now.",
                         {fileNameText(file)});
}

// The line is where reading broke off, hence "near" in the text: the damage may begin a little
// before it.
std::string cutShortMessage(std::int64_t line) {
  return localizedFormat(
      "This Project XML file breaks off near line %lld, so it looks cut short (an interrupted copy?). The tasks before "
      "that point are shown; any after it are missing.",
      {line});
}

// The count stands after a colon, so one wording fits 1 task as well as 20 and no plural form is
// needed.
std::string unreadableTasksMessage(std::int64_t count) {
  return localizedFormat(
      "Tasks that couldn’t be read (they have no usable ID): %lld. They’re missing from the plan and the task table.",
      {count});
}

}  // namespace vx
