#pragma once
// The user's words for the core's values and errors: the core returns only values and typed
// errors, and these functions word them (one per type). Pure functions, callable from any
// thread: the views call them on the main thread, the loader and the export from their
// background jobs.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "AIKit/AIAvailability.h"
#include "AIKit/AIFailure.h"
#include "AIKit/AIUnavailableReason.h"
#include "Vellumrix/Model/AtomicSave.h"
#include "VellumrixKit/DBF/CodePageSource.h"
#include "VellumrixKit/DBF/DBFFlavor.h"
#include "VellumrixKit/DBF/DBFNote.h"
#include "VellumrixKit/Plan/AccessVersion.h"
#include "VellumrixKit/Plan/FileKind.h"
#include "VellumrixKit/Query/RecordFilter.h"
#include "VellumrixKit/Table/CellValue.h"
#include "VellumrixKit/Table/CodePage.h"
#include "VellumrixKit/Table/ColumnInfo.h"

namespace vx {

// The eleven titles of a plan's task table, in column order.
std::vector<std::string> planColumnTitles();

// The one-sentence description of any error: a file's name and the system's reason for a file
// error, "SQLite: " and the library's message for the database writer, and so on.
std::string errorDescription(std::exception_ptr error);
// For the export: the workbook's tooLarge sentence, else errorDescription.
std::string exportErrorMessage(std::exception_ptr error);
// "Vellumrix couldn’t read this file: " and errorDescription.
std::string loadErrorMessage(std::exception_ptr error);
// The sentence of a DBFError; loadErrorMessage for any other error.
std::string dbfErrorMessage(std::exception_ptr error);
// The sentence of a ProjectXMLReader::Failure; loadErrorMessage for any other error.
std::string projectXMLFailureMessage(std::exception_ptr error);

// Told when a folder gave no file to open because its files, or the folder itself, could not
// be read: the folder's name and the system's reason.
std::string folderReadFailureMessage(const std::filesystem::path& folder, int errorNumber);

// Told once a settings file that could not be used was moved aside to `keptAs`.
std::string settingsKeptAsideMessage(const std::filesystem::path& keptAs);
// Told at the first failed settings save of a run for each reason: the system's reason and the
// file; where the reason is a permission, the advice to check it.
std::string settingsSaveFailureMessage(const FileWriteError& error);

// AIUnavailableReason.explanation.
std::string explanation(ai::AIUnavailableReason reason);
// AIFailure.Kind.message; `unavailable` words `current`, the availability read afresh by the
// caller (the text for `unknown` when it reads available).
std::string message(ai::AIFailure::Kind kind, const ai::AIAvailability& current);
// DBFNote.message: the note banner's sentence.
std::string message(const DBFNote& note);

// RecordFilter.Condition.summary: one line for the filter line.
std::string summary(const RecordFilter::Condition& condition, const std::vector<ColumnInfo>& columns);

// Above this many characters a one-line cell text is cut and ends in " …": a grid cell shows
// no more, and laying out megabytes per painted cell would freeze the window.
inline constexpr std::size_t oneLineCharacterLimit = 2048;
// CellValue.displayText: the grid passes oneLine true, the record inspector false.
std::string displayText(const CellValue& cell, bool oneLine);

// DBFFlavor.localizedName.
std::string localizedName(DBFFlavor flavor);
// AccessVersion.displayName.
std::string displayName(AccessVersion version);
// CodePage.displayName: "DOS United States (437)", "Unicode UTF-8", "Code page 1200".
std::string displayName(CodePage page);
// CodePageSource.displayName: "from the file", "from its .cpg file", "guessed", "your choice".
std::string displayName(CodePageSource source);
// FileKind.displayName.
std::string displayName(const FileKind& kind);
// FileKind.supportLabel: "Opens now", "Recognised", "Not supported".
std::string supportLabel(const FileKind& kind);

// FileKind.tint: a colour of the platform's standard palette.
enum class Tint { indigo, teal, orange, gray };
Tint tint(const FileKind& kind);

// ProjectPlan.cutShortMessage and ProjectPlan.unreadableTasksMessage.
std::string cutShortMessage(std::int64_t line);
std::string unreadableTasksMessage(std::int64_t count);

// The banner of a table whose file changed on disk after it was read.
std::string changedOnDiskMessage(const std::filesystem::path& file);

}  // namespace vx
