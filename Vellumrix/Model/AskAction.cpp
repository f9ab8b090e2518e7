#include "Vellumrix/Model/AskAction.h"

#include "TextKit/Text.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Model/UserTexts.h"
#include "VellumrixKit/Ask/FilterAsker.h"

namespace vx {

// Owned by the action alone, so a weak handle to it says whether the bar is still there.
struct AskAction::Shared {
  State state;
  std::function<void()> changed;

  void update(State next) {
    if (state == next) return;
    state = std::move(next);
    if (changed) changed();
  }
};

AskAction::AskAction(AppModel& model, std::shared_ptr<TableDocument> doc, std::function<void()> changed)
    : model_(model), doc_(std::move(doc)), shared_(std::make_shared<Shared>(Shared{{}, std::move(changed)})) {}

AskAction::~AskAction() = default;

const AskAction::State& AskAction::state() const { return shared_->state; }

std::string_view AskAction::trimmed(std::string_view question) { return text::trim(question); }

bool AskAction::canAsk() const { return !shared_->state.asking && !trimmed(doc_->question()).empty(); }

void AskAction::ask() {
  const std::string question(trimmed(doc_->question()));
  const std::weak_ptr<Shared> alive = shared_;
  // Observers run inside this write; one of them may remove the bar, and this action with it.
  model_.refreshAIStatus();
  const std::shared_ptr<Shared> shared = alive.lock();
  if (!shared) return;

  std::shared_ptr<ai::AIModel> aiModel;
  if (!question.empty() && !shared->state.asking && model_.settings().askAI && model_.aiStatus().isAvailable()) {
    aiModel = model_.services().ai->model();
  }
  if (aiModel) return start(question, std::move(aiModel));
  if (auto sentence = refusal()) shared->update({shared->state.asking, std::move(sentence)});
}

// Asking off reads as turnedOff while the model is available; otherwise the model's own reason.
std::optional<std::string> AskAction::refusal() const {
  const auto reason = model_.aiStatus().gated(model_.settings().askAI).reason();
  if (!reason) return std::nullopt;
  return explanation(*reason);
}

void AskAction::start(std::string text, std::shared_ptr<ai::AIModel> aiModel) {
  shared_->update({true, std::nullopt});
  const std::shared_ptr<GridState>& grid = doc_->grid();
  Question question{std::move(aiModel), std::move(text), grid->sharedTable(), grid->sharedBaseRows(),
                    model_.questionStop()};
  // Held weakly: the executor holds the job.
  std::weak_ptr<Executor> executor = model_.services().executor;
  std::shared_ptr<AIProvider> provider = model_.services().ai;
  model_.services().executor->runInBackground([question = std::move(question), doc = doc_, executor, provider,
                                               alive = std::weak_ptr<Shared>(shared_)]() mutable {
    const Outcome outcome = answer(question);
    const bool stopped = question.stop.stop_requested();
    // The document (and its grid) goes back with the outcome: it is released on the main thread.
    postToMain(executor,
               [outcome, stopped, doc = std::move(doc), alive = std::move(alive), provider = std::move(provider)] {
                 if (stopped) return;
                 if (outcome.filter) doc->grid()->setFilter(outcome.filter);
                 if (auto shared = alive.lock()) {
                   std::optional<std::string> problem;
                   if (!outcome.filter) problem = problemText(outcome, provider->availability());
                   shared->update({false, std::move(problem)});
                 }
               });
  });
}

AskAction::Outcome AskAction::answer(const Question& question) {
  try {
    const FilterAsker asker(question.model, timeLimit);
    return {asker.ask(question.text, *question.table, *question.rows, question.stop), std::nullopt};
  } catch (...) {
    return {std::nullopt, ai::AIFailure::fromCurrentException().kind};
  }
}

std::string AskAction::problemText(const Outcome& outcome, const ai::AIAvailability& current) {
  return outcome.failure ? message(*outcome.failure, current) : noFilterText();
}

std::string AskAction::noFilterText() {
  return localized(
      "That question didn’t turn into a filter on this table’s fields. Try naming a field or a value, or use Search.");
}

}  // namespace vx
