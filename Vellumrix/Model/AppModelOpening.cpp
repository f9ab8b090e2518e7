// Opening files and folders, closing, reloading and granting a folder.

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>

#include "TextKit/Text.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Model/UserTexts.h"
#include "VellumrixKit/DBF/FileReadError.h"

namespace vx {
namespace {

// Files are appended in slices, so the main thread is never held for long even by a folder or
// a hand-over of ten thousand files.
constexpr std::size_t filesPerMainJob = 16;

// How long a path may take to say whether it is a folder before it opens as a file.
constexpr Executor::Duration fileOrFolderLimit{1000};

constexpr std::array<std::string_view, 13> companionExtensions = {"dbt", "fpt", "smt", "cdx",    "mdx", "ndx", "ntx",
                                                                  "idx", "cpg", "ldb", "laccdb", "bak", "tbk"};

bool isCompanion(const std::filesystem::path& file) {
  std::string extension = file.extension().native();
  if (extension.empty()) return false;
  extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return std::find(companionExtensions.begin(), companionExtensions.end(), extension) != companionExtensions.end();
}

bool isListedKind(FileKind::Kind kind) {
  using K = FileKind::Kind;
  return kind != K::other && kind != K::unknown;
}

}  // namespace

struct AppModel::OpenRun {
  std::vector<std::filesystem::path> urls;
  std::size_t next = 0;
  // The files of the folder being opened, from `nextListed` on.
  std::vector<std::filesystem::path> listed;
  std::size_t nextListed = 0;
  std::optional<std::filesystem::path> folder;
  std::shared_ptr<OpenedFile> last;
  // Why a folder of the run gave files it could not read, told when nothing opened.
  std::optional<std::string> unreadable;
  std::function<void()> done;
};

// Whether one path of a run is a folder, and the folder's listing: asked and listed in the
// background, taken on the main thread.
struct AppModel::PathQuestion {
  std::filesystem::path url;
  std::atomic<bool> told{false};  // the mount has answered; a folder is being listed
  bool folder = false;
  FolderListing listing;
  bool settled = false;  // main thread: the run has gone past this path
};

FolderListing listRecognisedFiles(const std::filesystem::path& folder, const FileReader& reader) {
  FolderListing listing;
  std::vector<std::filesystem::path> kept;
  auto unreadable = [&](int errorNumber) {
    if (!listing.unreadable) listing.unreadable = errorNumber;
  };
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  for (auto end = std::filesystem::directory_iterator(); !error && entries != end; entries.increment(error)) {
    const auto& path = entries->path();
    if (path.filename().native().starts_with('.')) continue;
    // lstat: a link, even to a table, is not a regular file.
    std::error_code statusError;
    auto type = entries->symlink_status(statusError).type();
    if (statusError) unreadable(statusError.value());
    if (type != std::filesystem::file_type::regular || statusError) continue;
    if (isCompanion(path)) continue;
    FileKind::Kind kind = FileKind::Kind::unknown;
    try {
      kind = FileKind::detect(path, reader).kind();
    } catch (const FileReadError& e) {
      unreadable(e.errorNumber());
    } catch (const std::exception&) {
    }
    if (isListedKind(kind)) kept.push_back(path);
  }
  if (error) {
    unreadable(error.value());
    return listing;
  }
  std::vector<std::pair<std::string, std::filesystem::path>> named;
  named.reserve(kept.size());
  for (auto& path : kept) named.emplace_back(fileNameText(path), std::move(path));
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return text::compare(a.first, b.first) < 0; });
  listing.files.reserve(named.size());
  for (auto& entry : named) listing.files.push_back(std::move(entry.second));
  return listing;
}

void AppModel::showOpenPanel() {
  std::vector<std::filesystem::path> urls =
      services_.panels->openFilesAndFolders(localized("Choose old files, or a folder of them."), localized("Open"));
  if (urls.empty()) return;
  services_.executor->postToMain(onMain([urls = std::move(urls)](AppModel& model) { model.open(urls); }));
}

void AppModel::open(std::vector<std::filesystem::path> urls, std::function<void()> done) {
  if (urls.empty()) {
    if (done) done();
    return;
  }
  auto run = std::make_shared<OpenRun>();
  run->urls = std::move(urls);
  run->done = std::move(done);
  // One run at a time, so that a launch's files handed over in several messages open in their
  // order. An idle model starts at once.
  openRuns_.push_back(run);
  if (openRuns_.size() == 1) continueOpening(run);
}

// A slice opens at most filesPerMainJob files, then posts the rest: the main thread answers
// between slices however many files come at once.
void AppModel::continueOpening(const std::shared_ptr<OpenRun>& run) {
  std::size_t opened = 0;
  while (opened < filesPerMainJob && run->nextListed < run->listed.size()) {
    run->last = open(run->listed[run->nextListed++], run->folder);
    ++opened;
  }
  if (run->nextListed < run->listed.size()) {
    services_.executor->postToMain(onMain([run](AppModel& model) { model.continueOpening(run); }));
    return;
  }
  if (run->next < run->urls.size()) return ask(run);
  if (run->last) {
    setSelectionID(run->last->id());
  } else {
    setProblem(run->unreadable ? *run->unreadable
                               : localized("There are no files Vellumrix recognises in that folder."));
  }
  if (!openRuns_.empty() && openRuns_.front() == run) openRuns_.pop_front();
  if (!openRuns_.empty()) {
    services_.executor->postToMain(
        onMain([next = openRuns_.front()](AppModel& model) { model.continueOpening(next); }));
  }
  if (run->done) run->done();
}

// Even whether a path is a folder is asked in the background: on a mount that stops answering
// the question itself waits as long as the mount does.
void AppModel::ask(const std::shared_ptr<OpenRun>& run) {
  auto question = std::make_shared<PathQuestion>();
  question->url = run->urls[run->next];
  setScanning(true);
  std::weak_ptr<Executor> executor = services_.executor;
  Executor::Job giveUp = onMain([run, question](AppModel& model) { model.giveUpAsking(run, question); });
  Executor::Job answered = onMain([run, question](AppModel& model) { model.takeAnswer(run, question); });
  services_.executor->runInBackground([executor, question, reader = services_.fileReader, giveUp, answered] {
    // The limit runs from the question, not from the post: a busy pool is no stalled mount.
    if (auto alive = executor.lock()) alive->postToMainAfter(fileOrFolderLimit, giveUp);
    question->folder = reader.isFolder(question->url);
    question->told = true;
    if (question->folder) question->listing = listRecognisedFiles(question->url, reader);
    postToMain(executor, answered);
  });
}

void AppModel::takeAnswer(const std::shared_ptr<OpenRun>& run, const std::shared_ptr<PathQuestion>& question) {
  if (question->settled) {
    // Opened as a file when its mount kept silent, it turned out a folder: its files take its
    // place, unless the user has closed it meanwhile.
    auto standIn = filesByURL_.find(OpenedFile::standardized(question->url).native());
    if (!question->folder || standIn == filesByURL_.end()) return;
    close(standIn->second);
    open(std::vector<std::filesystem::path>{question->url});
    return;
  }
  question->settled = true;
  setScanning(false);
  ++run->next;
  if (!question->folder) {
    run->last = open(question->url, std::nullopt);
  } else {
    run->listed = std::move(question->listing.files);
    run->nextListed = 0;
    run->folder = question->url;
    if (auto error = question->listing.unreadable; error && !run->unreadable) {
      run->unreadable = folderReadFailureMessage(OpenedFile::standardized(question->url), *error);
    }
  }
  continueOpening(run);
}

// A path whose mount keeps silent opens as a file: it shows as loading until the mount answers,
// and later launches open meanwhile.
void AppModel::giveUpAsking(const std::shared_ptr<OpenRun>& run, const std::shared_ptr<PathQuestion>& question) {
  if (question->settled || question->told) return;
  question->settled = true;
  setScanning(false);
  ++run->next;
  run->last = open(question->url, std::nullopt);
  continueOpening(run);
}

std::shared_ptr<OpenedFile> AppModel::open(const std::filesystem::path& url,
                                           const std::optional<std::filesystem::path>& folder) {
  std::string key = OpenedFile::standardized(url).native();
  if (auto it = filesByURL_.find(key); it != filesByURL_.end()) return it->second;
  auto file = std::make_shared<OpenedFile>(services_.executor, url, services_.fileReader);
  file->setFolder(folder);
  filesByURL_.emplace(std::move(key), file);
  filesByID_.emplace(file->id(), file);
  files_.push_back(file);
  notify(Property::files);
  refreshAIStatus();
  // Read at once, in the background: a launch's files are read while its window is made.
  file->load(std::nullopt, settings_.showDeleted);
  return file;
}

void AppModel::close(const std::shared_ptr<OpenedFile>& file) {
  if (!file) return;
  std::shared_ptr<OpenedFile> closing = file;  // the caller's reference may live in files_
  if (auto grid = closing->grid()) grid->cancelTasks();
  std::erase_if(files_, [&](const auto& f) { return f->id() == closing->id(); });
  filesByID_.erase(closing->id());
  if (auto it = filesByURL_.find(closing->standardizedURL().native());
      it != filesByURL_.end() && it->second->id() == closing->id()) {
    filesByURL_.erase(it);
  }
  notify(Property::files);
  if (selectionID_ == closing->id()) {
    setSelectionID(files_.empty() ? std::nullopt : std::optional<UUID>(files_.back()->id()));
  }
}

void AppModel::reload(const std::shared_ptr<OpenedFile>& file, std::optional<std::int64_t> codePage) {
  if (!file) return;
  auto document = file->tableDocument();
  bool showDeleted = document ? document->showDeleted() : settings_.showDeleted;
  if (!codePage && document && document->table().codePageSource().kind == CodePageSource::Kind::chosen) {
    codePage = document->table().codePage();
  }
  services_.executor->postToMain([file, codePage, showDeleted] { file->load(codePage, showDeleted); });
}

void AppModel::chooseFolder(std::shared_ptr<OpenedFile> file) {
  if (!file) return;
  std::string message = localizedFormat(
      "Choose the folder with “%@” and its memo file, so Vellumrix can read it. Nothing in the folder is changed.",
      {fileNameText(file->url())});
  std::optional<std::filesystem::path> folder =
      services_.panels->chooseFolder(message, localized("Allow"), file->url().parent_path());
  if (!folder) return;
  file->setFolder(std::move(folder));
  reload(file);
}

}  // namespace vx
