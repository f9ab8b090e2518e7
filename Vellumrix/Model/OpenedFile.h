#pragma once
// One file in the main window's list: its id, path, the folder it came with, its recognised
// kind and its state (loading, then a table, a plan, an information card or a failure
// message). A load reads the file in the background and sets kind and state back on the main
// thread; a reload keeps the old document on screen until the new one is ready.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "AIKit/UUID.h"
#include "Vellumrix/Model/ComingInfo.h"
#include "Vellumrix/Model/Executor.h"
#include "Vellumrix/Model/Observation.h"
#include "Vellumrix/Model/PlanDocument.h"
#include "Vellumrix/Model/TableDocument.h"
#include "VellumrixKit/DBF/FileReader.h"
#include "VellumrixKit/Plan/FileKind.h"

namespace vx {

using UUID = ai::UUID;

struct UUIDHash {
  std::size_t operator()(const UUID& id) const noexcept {
    std::size_t h = 0;
    std::memcpy(&h, id.bytes.data(), sizeof h);  // random bytes: any eight of them hash well
    return h;
  }
};

// The observable properties of a OpenedFile.
enum class OpenedFileProperty { folder, kind, state };

class OpenedFile : public std::enable_shared_from_this<OpenedFile>, public Observable<OpenedFileProperty> {
 public:
  // The message shown in place of a file that could not be read.
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Loading {
    friend bool operator==(const Loading&, const Loading&) = default;
  };

  // table, plan, info, failed, loading.
  using State =
      std::variant<std::shared_ptr<TableDocument>, std::shared_ptr<PlanDocument>, ComingInfo, Failed, Loading>;
  // What the background read gives: table, plan, info, failed.
  using Content = std::variant<LoadedTable, std::shared_ptr<ProjectPlan>, ComingInfo, Failed>;
  struct Loaded {
    FileKind kind;
    Content content;
  };

  using Property = OpenedFileProperty;

  // A fresh id, no folder, the kind unknown, loading. Reads go through `reader`.
  OpenedFile(std::shared_ptr<Executor> executor, std::filesystem::path url, FileReader reader = FileReader::system());
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  const UUID& id() const { return id_; }
  const std::filesystem::path& url() const { return url_; }
  // Absolute and lexically normal, symbolic links kept: two opens of one file compare equal.
  const std::filesystem::path& standardizedURL() const { return standardized_; }
  static std::filesystem::path standardized(const std::filesystem::path& url);

  // The folder the file came with (a listed folder, or one granted for its memo file).
  const std::optional<std::filesystem::path>& folder() const { return folder_; }
  void setFolder(std::optional<std::filesystem::path> folder);

  const FileKind& kind() const { return kind_; }
  // Every write notifies.
  const State& state() const { return state_; }

  // The state's parts, none when the state is another.
  std::shared_ptr<TableDocument> tableDocument() const;
  std::shared_ptr<PlanDocument> planDocument() const;
  const ComingInfo* info() const { return std::get_if<ComingInfo>(&state_); }
  const Failed* failure() const { return std::get_if<Failed>(&state_); }
  bool isLoading() const { return std::holds_alternative<Loading>(state_); }
  // The grid of a loaded table or plan.
  std::shared_ptr<GridState> grid() const;

  // Reads the file in the background with an optional code page (none: the reader decides)
  // and sets kind and state on the main thread, then runs `done`. A load started later always
  // wins over an earlier one, whichever ends first. Never fails.
  void load(std::optional<std::int64_t> codePage, bool showDeleted, std::function<void()> done = {});

  // The background body of a load: touches no model object and never throws (every failure,
  // running out of memory included, becomes the failed content). A table's pass over its
  // records runs in slices on `run`.
  static Loaded read(const std::filesystem::path& url, const std::optional<std::filesystem::path>& folder,
                     std::optional<std::int64_t> codePage, const FileReader& reader = FileReader::system(),
                     const RunSlices& run = {});

  // The last component of a path without its extension (the text after its last point), as
  // bytes: "Budget.2019.xml" gives "Budget.2019".
  static std::string baseName(const std::filesystem::path& url);

 private:
  void finishLoad(std::uint64_t generation, Loaded loaded, bool showDeleted);

  std::shared_ptr<Executor> executor_;
  FileReader reader_;
  UUID id_;
  std::filesystem::path url_;
  std::filesystem::path standardized_;
  std::optional<std::filesystem::path> folder_;
  FileKind kind_;
  State state_;
  std::uint64_t loadsStarted_ = 0;
  std::uint64_t loadShown_ = 0;  // the newest load whose result is in `state`
};

}  // namespace vx
