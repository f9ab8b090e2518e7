#pragma once
// The application's one model object, shared by every window and command: the open files in
// opening order, the selection, the sheet over the main window, whether the record inspector
// shows, the problem and export note the main window shows in alerts, the exporting and
// scanning flags, the user's settings and the language model's last known availability. Its
// operations open, close and reload files, export the rows a grid shows, copy a record and
// save a plan's Gantt chart as a PDF. Lives on the main thread; the services it is given do
// the rest (see Executor, FilePanels, Pasteboard, SettingsStore, AIProvider, GanttPDFWriter).
//
// Panels are modal and run a nested event loop: loads and opens land while one is up. Across
// a panel the model holds files, documents and grids by shared ownership only, and reads the
// selection again after it.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "AIKit/AIAvailability.h"
#include "Vellumrix/Model/AIProvider.h"
#include "Vellumrix/Model/AppSettings.h"
#include "Vellumrix/Model/Executor.h"
#include "Vellumrix/Model/ExportFormat.h"
#include "Vellumrix/Model/FilePanels.h"
#include "Vellumrix/Model/GanttPDFWriter.h"
#include "Vellumrix/Model/Observation.h"
#include "Vellumrix/Model/OpenedFile.h"
#include "Vellumrix/Model/Pasteboard.h"
#include "Vellumrix/Model/SettingsStore.h"
#include "Vellumrix/Model/Sheet.h"
#include "VellumrixKit/DBF/FileReader.h"

namespace vx {

// The observable properties of the AppModel.
enum class AppModelProperty {
  files,
  selectionID,
  sheet,
  showInspector,
  problem,
  exportNote,
  exporting,
  scanning,
  settings,
  aiStatus
};

class AppModel : public Observable<AppModelProperty> {
 public:
  struct Services {
    std::shared_ptr<Executor> executor;
    std::shared_ptr<SettingsStore> settingsStore;
    std::shared_ptr<FilePanels> panels;
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<AIProvider> ai;
    std::shared_ptr<GanttPDFWriter> ganttPDFWriter;
    // Every read of the user's files; tests hand in failures that cannot be staged on disk.
    FileReader fileReader = FileReader::system();
  };

  using Property = AppModelProperty;

  // No files, nothing selected, no sheet, the inspector shown, no problem or note, settings
  // loaded from the store, the availability read once. Nothing is saved.
  explicit AppModel(Services services);
  AppModel(const AppModel&) = delete;
  AppModel& operator=(const AppModel&) = delete;
  ~AppModel();

  // The process's model. The shell installs it once, with its services, before first use;
  // shared() without it throws std::logic_error. Never released.
  static AppModel& installShared(Services services);
  static AppModel& shared();

  const Services& services() const { return services_; }

  // --- Properties. Setters notify only on a real change; `files` notifies on every write.
  const std::vector<std::shared_ptr<OpenedFile>>& files() const { return files_; }
  const std::optional<UUID>& selectionID() const { return selectionID_; }
  void setSelectionID(std::optional<UUID> id);
  const std::optional<Sheet>& sheet() const { return sheet_; }
  void setSheet(std::optional<Sheet> sheet);
  bool showInspector() const { return showInspector_; }
  void setShowInspector(bool show);
  // The sentence of the "Something went wrong" alert; the alert sets it to none when dismissed.
  const std::optional<std::string>& problem() const { return problem_; }
  void setProblem(std::optional<std::string> problem);
  // The note of the "Export saved" alert; the alert sets it to none when dismissed.
  const std::optional<std::string>& exportNote() const { return exportNote_; }
  void setExportNote(std::optional<std::string> note);
  bool exporting() const { return exporting_; }
  bool scanning() const { return scanning_; }
  // Saved at every real change; turning askAI off clears the asked filters of open tables. A
  // settings file kept aside is told as a problem, and so is the first failed save of a run.
  const AppSettings& settings() const { return settings_; }
  void setSettings(AppSettings settings);
  // Stored only when it differs; then, unless askAI is on and it is available, clears the
  // asked filters of open tables.
  const ai::AIAvailability& aiStatus() const { return aiStatus_; }
  void setAIStatus(ai::AIAvailability status);
  // Reads the availability again and stores it when it changed.
  void refreshAIStatus();

  // Requested at quit: a question in flight ends at once instead of at its time limit.
  std::stop_token questionStop() const { return questionStop_.get_token(); }
  void stopQuestions() { questionStop_.request_stop(); }
  // The quit has closed the windows and waits for the export: a failure that comes now is told
  // in an alert of its own, since no window is left to show the problem. Stops questions too.
  void beginQuitting();
  bool quitting() const { return quitting_; }

  // The open file whose id is selectionID, or none.
  std::shared_ptr<OpenedFile> selectedFile() const;

  // --- Opening
  // Runs the open panel (files and folders, several at once) and opens the choice.
  void showOpenPanel();
  // Opens files and folders in order, then selects the last file opened, or sets the problem
  // when every path was a folder and none listed a file (naming a folder and the system's
  // reason when files in it could not be read). Whether a path is a folder is asked, and a
  // folder listed, in the background (`scanning` meanwhile); each of a folder's files opens
  // with it as its folder. A path that does not answer within a second opens as a file,
  // loading until its mount answers, and gives way to its files should it prove a folder.
  // Files are appended a slice per main-thread job; an open asked for meanwhile starts when
  // this one has ended. `done` runs on the main thread at the end.
  void open(std::vector<std::filesystem::path> urls, std::function<void()> done = {});
  // Opens one file (the open one when the same file is open) and starts its load.
  std::shared_ptr<OpenedFile> open(const std::filesystem::path& url,
                                   const std::optional<std::filesystem::path>& folder);
  // Cancels the file's grid work, removes it and, when it was selected, selects the last file.
  void close(const std::shared_ptr<OpenedFile>& file);
  // Reads the file again, keeping a code page the user chose unless another is given.
  void reload(const std::shared_ptr<OpenedFile>& file, std::optional<std::int64_t> codePage = std::nullopt);
  // Asks for the folder that holds a table and its memo file, then reads the table again.
  void chooseFolder(std::shared_ptr<OpenedFile> file);

  // --- Getting data out
  // What an export captures when the save panel answers, and writes in the background.
  struct ExportJob {
    ExportFormat format = ExportFormat::csv;
    std::shared_ptr<const RecordTable> table;
    SharedRows rows;   // the rows shown, in display order
    std::string name;  // the sheet or database table name: the base name, decoded
    std::filesystem::path destination;
    std::int64_t rowsShown = 0;
    std::filesystem::path source;  // the file the rows are read from
  };
  struct ExportResult {
    std::optional<std::string> failure;  // none on success
    std::int64_t cutCells = 0;
    friend bool operator==(const ExportResult&, const ExportResult&) = default;
  };

  // Saves the rows the selected file's grid shows in a format. `export` is a C++ keyword.
  void exportRows(ExportFormat format);
  // Where a save panel starts: the folder of the last file saved through one in this run, else
  // the folder of the file being exported.
  std::filesystem::path saveFolder(const std::filesystem::path& exported) const;
  // The background body of an export. Never throws.
  static ExportResult writeExport(const ExportJob& job);
  // Back on the main thread: clears `exporting`, then sets the problem or the export note.
  void finishExport(ExportFormat format, std::int64_t rowsShown, const ExportResult& result);
  // Saves the selected plan's Gantt chart as a PDF.
  void exportGanttPDF();
  // Puts the selected record on the pasteboard: the column names and the cell texts, each line
  // joined by tabs.
  void copyRow();
  // The two lines copyRow puts on the pasteboard.
  static std::string copiedRowText(const RecordTable& table, std::int64_t row);

 private:
  struct OpenRun;
  struct PathQuestion;
  void continueOpening(const std::shared_ptr<OpenRun>& run);
  // Asks in the background whether the run's next path is a folder, listing it if so.
  void ask(const std::shared_ptr<OpenRun>& run);
  void takeAnswer(const std::shared_ptr<OpenRun>& run, const std::shared_ptr<PathQuestion>& question);
  void giveUpAsking(const std::shared_ptr<OpenRun>& run, const std::shared_ptr<PathQuestion>& question);
  void clearAskedFilters();
  void reportSettingsSave(const SettingsSaveResult& result);
  void setExporting(bool exporting);
  void setScanning(bool scanning);
  // The save panel, started in saveFolder(exported); a chosen file's folder becomes the next start.
  std::optional<std::filesystem::path> askWhereToSave(const std::filesystem::path& exported,
                                                      const std::filesystem::path& proposed, const SaveType& type);
  // A main-thread job that runs only while this model exists.
  Executor::Job onMain(std::function<void(AppModel&)> job);

  Services services_;
  std::vector<std::shared_ptr<OpenedFile>> files_;
  std::unordered_map<std::string, std::shared_ptr<OpenedFile>> filesByURL_;
  std::unordered_map<UUID, std::shared_ptr<OpenedFile>, UUIDHash> filesByID_;
  std::deque<std::shared_ptr<OpenRun>> openRuns_;  // the first one is opening
  std::optional<UUID> selectionID_;
  std::optional<Sheet> sheet_;
  bool showInspector_ = true;
  std::optional<std::string> problem_;
  std::optional<std::string> exportNote_;
  bool exporting_ = false;
  bool scanning_ = false;
  AppSettings settings_;
  std::set<int> settingsFailuresTold_;  // the system's reasons, each told once a run
  ai::AIAvailability aiStatus_;
  std::stop_source questionStop_;
  bool quitting_ = false;
  std::optional<std::filesystem::path> lastSaveFolder_;
  std::shared_ptr<AppModel*> lifetime_;
};

struct FolderListing {
  std::vector<std::filesystem::path> files;
  // The system's error number for the first thing that could not be read: the folder itself
  // or a file in it. Files that are simply not tables leave it unset.
  std::optional<int> unreadable;
};

// The files of one folder that the program recognises, sorted by name as the file manager
// sorts them: regular, visible files (not entering subfolders, not following links), skipping
// companion extensions, whose kind opens or is recognised. A folder that cannot be listed
// gives none. Runs in the background.
FolderListing listRecognisedFiles(const std::filesystem::path& folder, const FileReader& reader = FileReader::system());

}  // namespace vx
