#include "Vellumrix/Model/OpenedFile.h"

#include <sys/stat.h>

#include "TextKit/Text.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Model/UserTexts.h"
#include "VellumrixKit/DBF/DBFLoader.h"
#include "VellumrixKit/DBF/FileReadError.h"
#include "VellumrixKit/Plan/ProjectXMLReader.h"

namespace vx {
namespace {

constexpr std::size_t mppHeadLength = 32 * 1024 * 1024;
constexpr std::size_t recordingHeadLength = 4 * 1024 * 1024;

// Size and modification date in one question; both absent when it fails.
ComingInfo card(const FileKind& kind, const std::filesystem::path& url) {
  ComingInfo info{kind, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  struct stat status {};
  if (::stat(url.c_str(), &status) != 0) return info;
  info.size = static_cast<std::int64_t>(status.st_size);
  info.modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
  return info;
}

// The start of a file for the information card; empty when it cannot be read.
std::string head(const FileReader& reader, const std::filesystem::path& url, std::size_t limit) {
  try {
    return reader.readPrefix(url, limit);
  } catch (const std::exception&) {
    return {};
  }
}

// A plan whose file changed under the parse fails as a read, whatever the parse made of it.
std::shared_ptr<ProjectPlan> parsePlan(const FileBytes& bytes, const std::filesystem::path& url) {
  std::string name = text::decodeUTF8(OpenedFile::baseName(url));
  try {
    auto plan = std::make_shared<ProjectPlan>(ProjectXMLReader::read(bytes.view(), name));
    if (bytes.checkOnDisk()) throw FileChangedError(url);
    return plan;
  } catch (const ProjectXMLReader::Failure&) {
    if (bytes.checkOnDisk()) throw FileChangedError(url);
    throw;
  }
}

OpenedFile::Loaded readKnown(const FileKind& kind, const std::filesystem::path& url,
                             const std::optional<std::filesystem::path>& folder, std::optional<std::int64_t> codePage,
                             const FileReader& reader, const RunSlices& run) {
  using K = FileKind::Kind;
  switch (kind.kind()) {
    case K::dbf:
      try {
        auto table = std::make_shared<const DBFTable>(DBFLoader::load(url, codePage, folder, reader));
        return {kind, LoadedTable::of(std::move(table), run)};
      } catch (...) {
        return {kind, OpenedFile::Failed{dbfErrorMessage(std::current_exception())}};
      }
    case K::projectXML: try { return {kind, parsePlan(reader.read(url), url)};
      } catch (...) {
        return {kind, OpenedFile::Failed{projectXMLFailureMessage(std::current_exception())}};
      }
    default: break;
  }
  ComingInfo info = card(kind, url);
  if (kind.kind() == K::access) info.accessVersion = kind.accessVersion();
  if (kind.kind() == K::projectMPP) {
    std::string bytes = head(reader, url, mppHeadLength);
    if (!bytes.empty()) info.mppVersion = detectMPPVersion(bytes);
  }
  if (kind.kind() == K::mediaCenterDVRMS) {
    std::string bytes = head(reader, url, recordingHeadLength);
    if (!bytes.empty()) info.recording = RecordingInfo::fromASF(bytes);
  }
  return {kind, std::move(info)};
}

}  // namespace

OpenedFile::OpenedFile(std::shared_ptr<Executor> executor, std::filesystem::path url, FileReader reader)
    : executor_(std::move(executor)),
      reader_(std::move(reader)),
      id_(UUID::random()),
      url_(std::move(url)),
      standardized_(standardized(url_)),
      kind_(FileKind::of(FileKind::Kind::unknown)),
      state_(Loading{}) {}

std::filesystem::path OpenedFile::standardized(const std::filesystem::path& url) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(url, error);
  std::filesystem::path normal = (error ? url : absolute).lexically_normal();
  // "/a/b/.." normalises to "/a/"; the file is "/a".
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

std::string OpenedFile::baseName(const std::filesystem::path& url) {
  std::string name = url.filename().native();
  auto point = name.rfind('.');
  return point == std::string::npos ? name : name.substr(0, point);
}

void OpenedFile::setFolder(std::optional<std::filesystem::path> folder) {
  if (storeChanged(folder_, std::move(folder))) notify(Property::folder);
}

std::shared_ptr<TableDocument> OpenedFile::tableDocument() const {
  auto document = std::get_if<std::shared_ptr<TableDocument>>(&state_);
  return document ? *document : nullptr;
}

std::shared_ptr<PlanDocument> OpenedFile::planDocument() const {
  auto document = std::get_if<std::shared_ptr<PlanDocument>>(&state_);
  return document ? *document : nullptr;
}

std::shared_ptr<GridState> OpenedFile::grid() const {
  if (auto table = tableDocument()) return table->grid();
  if (auto plan = planDocument()) return plan->grid();
  return nullptr;
}

void OpenedFile::load(std::optional<std::int64_t> codePage, bool showDeleted, std::function<void()> done) {
  std::uint64_t generation = ++loadsStarted_;
  std::weak_ptr<OpenedFile> weak = weak_from_this();
  std::weak_ptr<Executor> executor = executor_;
  executor_->runInBackground([=, url = url_, folder = folder_, reader = reader_] {
    auto loaded = std::make_shared<Loaded>(read(url, folder, codePage, reader, slicesOn(executor)));
    postToMain(executor, [weak, generation, loaded, showDeleted, done] {
      if (auto file = weak.lock()) file->finishLoad(generation, std::move(*loaded), showDeleted);
      if (done) done();
    });
  });
}

void OpenedFile::finishLoad(std::uint64_t generation, Loaded loaded, bool showDeleted) {
  // Loads may overlap: the one started last decides, whichever ends last.
  if (generation < loadShown_) return;
  loadShown_ = generation;
  auto keep = weak_from_this().lock();
  if (storeChanged(kind_, loaded.kind)) notify(Property::kind);
  struct Make {
    OpenedFile& file;
    bool showDeleted;
    State operator()(LoadedTable& table) {
      return std::make_shared<TableDocument>(file.executor_, std::move(table), showDeleted);
    }
    State operator()(std::shared_ptr<ProjectPlan>& plan) {
      return std::make_shared<PlanDocument>(file.executor_, std::move(*plan));
    }
    State operator()(ComingInfo& info) { return std::move(info); }
    State operator()(Failed& failed) { return std::move(failed); }
  };
  state_ = std::visit(Make{*this, showDeleted}, loaded.content);
  notify(Property::state);
}

OpenedFile::Loaded OpenedFile::read(const std::filesystem::path& url,
                                    const std::optional<std::filesystem::path>& folder,
                                    std::optional<std::int64_t> codePage, const FileReader& reader,
                                    const RunSlices& run) {
  std::optional<FileKind> kind;
  try {
    try {
      kind = FileKind::detect(url, reader);
    } catch (...) {
      return {FileKind::of(FileKind::Kind::unknown), Failed{loadErrorMessage(std::current_exception())}};
    }
    return readKnown(*kind, url, folder, codePage, reader, run);
  } catch (...) {
    // Running out of memory while wording a failure, for one.
    try {
      return {kind.value_or(FileKind::of(FileKind::Kind::unknown)), Failed{loadErrorMessage(std::current_exception())}};
    } catch (...) {
      return {kind.value_or(FileKind::of(FileKind::Kind::unknown)), Failed{}};
    }
  }
}

}  // namespace vx
