// Getting data out: exports of the rows a grid shows, Copy Row and the Gantt chart PDF.

#include <memory>

#include "TextKit/Text.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/AtomicSave.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Model/UserTexts.h"
#include "VellumrixKit/DBF/FileReadError.h"
#include "VellumrixKit/Export/SQLiteExport.h"
#include "VellumrixKit/Export/TableExport.h"

namespace vx {
namespace {

// Rows read from a file that changed meanwhile are not the file as shown: nothing is saved.
void requireUnchanged(const AppModel::ExportJob& job) {
  if (job.table->checkOnDisk()) throw FileChangedError(job.source);
}

std::int64_t writeFile(const AppModel::ExportJob& job) {
  switch (job.format) {
    case ExportFormat::xlsx: {
      TableExport::Workbook workbook = TableExport::xlsx(*job.table, *job.rows, job.name);
      requireUnchanged(job);
      saveAtomically(job.destination, workbook.data.view());
      return workbook.cutCells;
    }
    case ExportFormat::csv: {
      ByteBuffer csv = TableExport::csv(*job.table, *job.rows);
      requireUnchanged(job);
      saveAtomically(job.destination, csv.view());
      return 0;
    }
    case ExportFormat::sqlite: break;
  }
  // The library writes the database straight into the temporary file beside the destination:
  // a copy made elsewhere first would write every byte twice, and past the memory the system
  // lets wait for the disk, twice as slowly. The library opens a path, so that file has a name.
  AtomicFile out(job.destination, AtomicFile::Naming::named);
  try {
    SQLiteExport::write(*job.table, *job.rows, job.name, out.temporaryPath());
  } catch (const SQLiteExport::Failure& e) {
    // A full disk, say, is the file's failure, told as for the other formats.
    if (e.errorNumber() == 0) throw;
    throw out.failure(e.errorNumber());
  }
  requireUnchanged(job);
  out.commit();
  return 0;
}

// A cell for one line of tab-separated text: one holding a tab or a line break goes in
// double quotes with its quotes doubled, so the record still pastes as one row.
void appendPasteField(std::string& line, const std::string& text) {
  if (text.find_first_of("\t\n\r") == std::string::npos) {
    line += text;
    return;
  }
  line += '"';
  for (char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace

void AppModel::exportRows(ExportFormat format) {
  // The file and its grid are taken now, and the rows and table read from that same grid once
  // the panel answers: loads land while it is up, and a table must never meet another's rows.
  std::shared_ptr<OpenedFile> file = selectedFile();
  std::shared_ptr<GridState> grid = file ? file->grid() : nullptr;
  if (!grid || exporting_) return;
  std::filesystem::path url = file->url();
  std::filesystem::path proposed = OpenedFile::baseName(url) + "." + std::string(rawValue(format));
  std::optional<std::filesystem::path> destination = askWhereToSave(url, proposed, contentType(format));
  if (!destination || exporting_) return;
  ExportJob job{format,
                grid->sharedTable(),
                grid->sharedRows(),
                text::decodeUTF8(OpenedFile::baseName(url)),
                *destination,
                static_cast<std::int64_t>(grid->rows().size()),
                url};
  setExporting(true);
  std::weak_ptr<Executor> executor = services_.executor;
  auto result = std::make_shared<ExportResult>();
  Executor::Job finish =
      onMain([job, result](AppModel& model) { model.finishExport(job.format, job.rowsShown, *result); });
  services_.executor->runInBackground([executor, job, result, finish] {
    *result = writeExport(job);
    postToMain(executor, finish);
  });
}

std::filesystem::path AppModel::saveFolder(const std::filesystem::path& exported) const {
  return lastSaveFolder_ ? *lastSaveFolder_ : exported.parent_path();
}

std::optional<std::filesystem::path> AppModel::askWhereToSave(const std::filesystem::path& exported,
                                                              const std::filesystem::path& proposed,
                                                              const SaveType& type) {
  std::optional<std::filesystem::path> destination = services_.panels->save(saveFolder(exported), proposed, type);
  if (destination) lastSaveFolder_ = destination->parent_path();
  return destination;
}

AppModel::ExportResult AppModel::writeExport(const ExportJob& job) {
  try {
    return {std::nullopt, writeFile(job)};
  } catch (...) {
    try {
      return {exportErrorMessage(std::current_exception()), 0};
    } catch (...) {
      return {std::string(), 0};
    }
  }
}

void AppModel::finishExport(ExportFormat format, std::int64_t rowsShown, const ExportResult& result) {
  setExporting(false);
  if (result.failure) {
    std::string problem = localizedFormat("The export couldn’t be saved: %@", {*result.failure});
    if (quitting_) services_.panels->alert(localized("Something went wrong"), problem);
    setProblem(std::move(problem));
    return;
  }
  std::vector<std::string> notes;
  if (format == ExportFormat::xlsx && rowsShown > TableExport::maxRows) {
    notes.push_back(localizedFormat(
        "Excel sheets hold at most %lld rows, so the rest were left out. CSV and SQLite exports keep every row.",
        {TableExport::maxRows}));
  }
  if (result.cutCells > 0) {
    notes.push_back(localizedFormat(
        "%lld long texts (memo fields) were cut to Excel’s limit of %lld characters a cell. CSV and SQLite exports "
        "keep them whole.",
        {result.cutCells, TableExport::maxCellText}));
  }
  if (notes.empty()) return;
  std::string note = notes[0];
  for (std::size_t i = 1; i < notes.size(); ++i) note += "\n\n" + notes[i];
  setExportNote(std::move(note));
}

void AppModel::exportGanttPDF() {
  std::shared_ptr<OpenedFile> file = selectedFile();
  std::shared_ptr<PlanDocument> document = file ? file->planDocument() : nullptr;
  if (!document) return;
  std::filesystem::path proposed = OpenedFile::baseName(file->url()) + ".pdf";
  std::optional<std::filesystem::path> destination = askWhereToSave(file->url(), proposed, pdfContentType());
  if (!destination) return;
  if (!services_.ganttPDFWriter->writeGanttPDF(document->plan(), *destination)) {
    setProblem(localized("The PDF couldn’t be saved."));
  }
}

void AppModel::copyRow() {
  std::shared_ptr<OpenedFile> file = selectedFile();
  std::shared_ptr<GridState> grid = file ? file->grid() : nullptr;
  if (!grid || !grid->selection()) return;
  std::int64_t row = *grid->selection();
  if (row < 0 || row >= grid->table().rowCount()) return;
  services_.pasteboard->setText(copiedRowText(grid->table(), row));
}

std::string AppModel::copiedRowText(const RecordTable& table, std::int64_t row) {
  const auto& columns = table.columns();
  std::string text;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) text += '\t';
    appendPasteField(text, columns[c].name);
  }
  text += '\n';
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) text += '\t';
    appendPasteField(text, table.cell(row, static_cast<std::int64_t>(c)).text());
  }
  return text;
}

}  // namespace vx
