// Opening files and folders, closing, reloading and granting a folder.

#include <algorithm>
#include <array>
#include <string_view>

#include "TextKit/Text.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/Localization.h"

namespace vx {
namespace {

// Files are appended in slices, so the main thread is never held for long even by a folder or
// a hand-over of ten thousand files.
constexpr std::size_t filesPerMainJob = 16;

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
  std::function<void()> done;
};

std::vector<std::filesystem::path> listRecognisedFiles(const std::filesystem::path& folder, const FileReader& reader) {
  std::vector<std::filesystem::path> kept;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  for (auto end = std::filesystem::directory_iterator(); !error && entries != end; entries.increment(error)) {
    const auto& path = entries->path();
    if (path.filename().native().starts_with('.')) continue;
    // lstat: a link, even to a table, is not a regular file.
    std::error_code statusError;
    if (entries->symlink_status(statusError).type() != std::filesystem::file_type::regular || statusError) continue;
    if (isCompanion(path)) continue;
    FileKind::Kind kind = FileKind::Kind::unknown;
    try {
      kind = FileKind::detect(path, reader).kind();
    } catch (const std::exception&) {
    }
    if (isListedKind(kind)) kept.push_back(path);
  }
  if (error) return {};
  std::vector<std::pair<std::string, std::filesystem::path>> named;
  named.reserve(kept.size());
  for (auto& path : kept) named.emplace_back(fileNameText(path), std::move(path));
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return text::compare(a.first, b.first) < 0; });
  std::vector<std::filesystem::path> sorted;
  sorted.reserve(named.size());
  for (auto& entry : named) sorted.push_back(std::move(entry.second));
  return sorted;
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
  // order. The first slice of an idle model opens at once.
  openRuns_.push_back(run);
  if (openRuns_.size() == 1) continueOpening(run);
}

// A slice opens at most filesPerMainJob files, then posts the rest: the main thread answers
// between slices however many files come at once.
void AppModel::continueOpening(const std::shared_ptr<OpenRun>& run) {
  std::size_t opened = 0;
  while (opened < filesPerMainJob) {
    if (run->nextListed < run->listed.size()) {
      run->last = open(run->listed[run->nextListed++], run->folder);
      ++opened;
      continue;
    }
    if (run->next == run->urls.size()) break;
    std::filesystem::path url = run->urls[run->next++];
    std::error_code error;
    if (!std::filesystem::is_directory(url, error)) {
      run->last = open(url, std::nullopt);
      ++opened;
      continue;
    }
    setScanning(true);
    std::weak_ptr<Executor> executor = services_.executor;
    auto listed = std::make_shared<std::vector<std::filesystem::path>>();
    Executor::Job whenListed = onMain([run, listed, url](AppModel& model) {
      model.setScanning(false);
      run->listed = std::move(*listed);
      run->nextListed = 0;
      run->folder = url;
      model.continueOpening(run);
    });
    services_.executor->runInBackground([executor, url, listed, reader = services_.fileReader, whenListed] {
      *listed = listRecognisedFiles(url, reader);
      postToMain(executor, whenListed);
    });
    return;
  }
  if (run->nextListed < run->listed.size() || run->next < run->urls.size()) {
    services_.executor->postToMain(onMain([run](AppModel& model) { model.continueOpening(run); }));
    return;
  }
  if (run->last) {
    setSelectionID(run->last->id());
  } else {
    setProblem(localized("There are no files Vellumrix recognises in that folder."));
  }
  if (!openRuns_.empty() && openRuns_.front() == run) openRuns_.pop_front();
  if (!openRuns_.empty()) {
    services_.executor->postToMain(
        onMain([next = openRuns_.front()](AppModel& model) { model.continueOpening(next); }));
  }
  if (run->done) run->done();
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
