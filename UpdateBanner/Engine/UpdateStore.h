#pragma once
// What the engine remembers between runs: the version the user skipped and when it last
// checked. The program keeps it in a file of its own; tests use the memory store.

#include <chrono>
#include <optional>
#include <string>

namespace updateengine {

struct UpdateRecord {
  std::optional<std::string> skippedVersion;
  std::optional<std::chrono::system_clock::time_point> lastCheck;

  bool operator==(const UpdateRecord&) const = default;
};

class UpdateStore {
 public:
  virtual ~UpdateStore() = default;
  virtual UpdateRecord load() = 0;
  // A store that cannot write keeps the record for this run and says so in its own way.
  virtual void save(const UpdateRecord& record) = 0;
};

class MemoryUpdateStore : public UpdateStore {
 public:
  UpdateRecord load() override { return record_; }
  void save(const UpdateRecord& record) override { record_ = record; }

 private:
  UpdateRecord record_;
};

}  // namespace updateengine
