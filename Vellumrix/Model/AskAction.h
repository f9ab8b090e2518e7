#pragma once
// The ask bar's question, apart from its widgets. A press trims the question, reads the
// model's availability again and, when asking can go ahead, takes what the question needs at
// that moment (the model, the text, the table and the grid's base rows, all shared, nothing
// copied) and asks in the background: the asker blocks its thread for up to the time limit.
// The answer comes back on the main thread and becomes the filter of the table that was
// asked, even after the user moved to another file, closed it or read it again; anything else
// becomes the sentence under the bar. Only the quit stops a question.
//
// The bar's own state (a question being answered, the sentence) lives and dies with the bar:
// an answer that comes back after the bar is gone only sets the filter.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "AIKit/AIFailure.h"
#include "AIKit/AIModel.h"
#include "Vellumrix/Model/GridState.h"
#include "Vellumrix/Model/TableDocument.h"

namespace vx {

class AppModel;

class AskAction {
 public:
  struct State {
    bool asking = false;                 // a question is being answered
    std::optional<std::string> problem;  // the sentence under the bar

    friend bool operator==(const State&, const State&) = default;
  };

  // What a press takes for the background, at the press.
  struct Question {
    std::shared_ptr<ai::AIModel> model;
    std::string text;
    std::shared_ptr<const RecordTable> table;
    SharedRows rows;  // the grid's base rows, shared with it
    std::stop_token stop;
  };

  // How a question ended: a filter, no usable condition, or a failure of this kind.
  struct Outcome {
    std::optional<RecordFilter> filter;
    std::optional<ai::AIFailure::Kind> failure;

    friend bool operator==(const Outcome&, const Outcome&) = default;
  };

  static constexpr std::chrono::seconds timeLimit{30};

  // Starts with nothing being answered and no sentence. `changed` runs on the main thread after
  // each change of state() while this action exists.
  AskAction(AppModel& model, std::shared_ptr<TableDocument> doc, std::function<void()> changed);
  AskAction(const AskAction&) = delete;
  AskAction& operator=(const AskAction&) = delete;
  ~AskAction();

  const State& state() const;
  const std::shared_ptr<TableDocument>& document() const { return doc_; }

  // The question as it is asked: without tabs and space separators at either end; line breaks
  // stay.
  static std::string_view trimmed(std::string_view question);
  // Whether "Show Matches" can be pressed: nothing being answered and a question that is not
  // blank once trimmed.
  bool canAsk() const;
  // Return in the field and "Show Matches". May store a new availability, whose observers may
  // remove the bar: the action reaches its state only through a weak handle after that write.
  void ask();

  // The background body of a question: blocks until the asker answers, fails, runs out of
  // time or is stopped. Never throws.
  static Outcome answer(const Question& question);
  // The sentence under the bar for an outcome without a filter; `current` is the availability
  // read when the outcome arrived.
  static std::string problemText(const Outcome& outcome, const ai::AIAvailability& current);
  // "That question didn’t turn into a filter on this table’s fields. …"
  static std::string noFilterText();

 private:
  struct Shared;

  std::optional<std::string> refusal() const;
  void start(std::string question, std::shared_ptr<ai::AIModel> aiModel);

  AppModel& model_;
  std::shared_ptr<TableDocument> doc_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace vx
