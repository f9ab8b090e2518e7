/*
 * Holds the model's state and tells observers when it changes: setters store through storeChanged
 * and notify after the new value is in place, so an observer reads the current state. Changes to
 * settings or AI status go on to clearAskedFilters, which reads both stored values and so must run
 * after the store. installShared has to come before shared, and work queued for later reaches the
 * model through onMain.
 */
#include "Vellumrix/Model/AppModel.h"

#include <stdexcept>

#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Model/UserTexts.h"

namespace vx {
namespace {

std::unique_ptr<AppModel>& sharedSlot() {
  static std::unique_ptr<AppModel> model;
  return model;
}

}  // namespace

// services_ is declared first and so initialised first; the settings store and AI provider are
// dereferenced here and must not be null.
AppModel::AppModel(Services services)
    : services_(std::move(services)),
      settings_(AppSettings::load(*services_.settingsStore)),
      aiStatus_(services_.ai->availability()),
      lifetime_(std::make_shared<AppModel*>(this)) {}

AppModel::~AppModel() = default;

AppModel& AppModel::installShared(Services services) {
  auto& slot = sharedSlot();
  if (slot) throw std::logic_error("AppModel::installShared called twice");
  slot = std::make_unique<AppModel>(std::move(services));
  return *slot;
}

AppModel& AppModel::shared() {
  auto& slot = sharedSlot();
  if (!slot) throw std::logic_error("AppModel::shared used before AppModel::installShared");
  return *slot;
}

// The job holds only a weak reference. lifetime_ is the last member, so it is destroyed first and
// a late job finds it expired.
Executor::Job AppModel::onMain(std::function<void(AppModel&)> job) {
  return [weak = std::weak_ptr<AppModel*>(lifetime_), job = std::move(job)] {
    if (auto model = weak.lock()) job(**model);
  };
}

void AppModel::setSelectionID(std::optional<UUID> id) {
  if (storeChanged(selectionID_, id)) notify(Property::selectionID);
}

void AppModel::setSheet(std::optional<Sheet> sheet) {
  if (storeChanged(sheet_, sheet)) notify(Property::sheet);
}

void AppModel::setShowInspector(bool show) {
  if (storeChanged(showInspector_, show)) notify(Property::showInspector);
}

void AppModel::setProblem(std::optional<std::string> problem) {
  if (storeChanged(problem_, std::move(problem))) notify(Property::problem);
}

void AppModel::setExportNote(std::optional<std::string> note) {
  if (storeChanged(exportNote_, std::move(note))) notify(Property::exportNote);
}

void AppModel::beginQuitting() {
  quitting_ = true;
  stopQuestions();
}

void AppModel::setExporting(bool exporting) {
  if (storeChanged(exporting_, exporting)) notify(Property::exporting);
}

void AppModel::setScanning(bool scanning) {
  if (storeChanged(scanning_, scanning)) notify(Property::scanning);
}

void AppModel::setSettings(AppSettings settings) {
  // Copied before the store overwrites it: both comparisons below need the old values.
  AppSettings previous = settings_;
  if (storeChanged(settings_, settings)) notify(Property::settings);
  if (!(previous == settings)) reportSettingsSave(settings.save(*services_.settingsStore));
  if (previous.askAI != settings.askAI) clearAskedFilters();
}

void AppModel::reportSettingsSave(const SettingsSaveResult& result) {
  std::string told;
  if (result.keptAside) told = settingsKeptAsideMessage(*result.keptAside);
  // The set remembers error numbers: failures 28, 28, 13 give two messages, not three.
  if (result.failure && settingsFailuresTold_.insert(result.failure->errorNumber()).second) {
    told += (told.empty() ? "" : "\n\n") + settingsSaveFailureMessage(*result.failure);
  }
  // With nothing to tell, a problem already showing stays.
  if (!told.empty()) setProblem(std::move(told));
}

void AppModel::setAIStatus(ai::AIAvailability status) {
  // Each newly opened file refreshes the status, so an unchanged one must end here without
  // notifying.
  if (aiStatus_ == status) return;
  aiStatus_ = status;
  notify(Property::aiStatus);
  clearAskedFilters();
}

void AppModel::refreshAIStatus() { setAIStatus(services_.ai->availability()); }

void AppModel::clearAskedFilters() {
  if (settings_.askAI && aiStatus_.isAvailable()) return;
  // A copy: clearing a filter notifies views, which may open or close files meanwhile.
  auto files = files_;
  for (const auto& file : files) {
    auto document = file->tableDocument();
    if (document && document->grid()->filter()) document->grid()->setFilter(std::nullopt);
  }
}

// Gives null for an id with no open file, as while close() notifies of the removal before it moves
// the selection.
std::shared_ptr<OpenedFile> AppModel::selectedFile() const {
  if (!selectionID_) return nullptr;
  auto it = filesByID_.find(*selectionID_);
  return it == filesByID_.end() ? nullptr : it->second;
}

}  // namespace vx
