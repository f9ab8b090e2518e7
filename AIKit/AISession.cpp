/*
 * Runs each request as a race between a model task, a timer task and the caller's stop token,
 * while the calling thread waits for the outcome. A failure outcome is thrown and a text is
 * returned. The JSON path then parses that text and checks it against the schema, turning either
 * problem into a decoding failure. The remaining functions work out prompt space and word the time
 * limit.
 */
#include "AIKit/AISession.h"

#include <algorithm>

#include "AIKit/AITask.h"
#include "AIKit/BootClock.h"
#include "AIKit/Race.h"
#include "TextKit/Text.h"

namespace vx::ai {
namespace {

constexpr std::size_t notJSONQuoteLimit = 120;
constexpr std::size_t descriptionLimit = 200;
constexpr std::int64_t charactersPerToken = 3;
constexpr std::int64_t spareTokens = 50;

AIFailure cancelled() { return {AIFailure::Kind::cancelled, ""}; }

// A task that cannot start decides the race with that failure: a request without its timer
// could otherwise wait for ever.
void startInRace(const std::shared_ptr<Race>& race, std::function<void(std::stop_token)> work) {
  try {
    race->add(AITask::start(std::move(work)));
  } catch (...) {
    race->finish(AIFailure::fromCurrentException());
  }
}

void startModelTask(const std::shared_ptr<Race>& race, std::shared_ptr<AIModel> model, AIRequest request) {
  // The task owns copies of everything it uses: it may run on after the caller has its answer.
  startInRace(race, [race, model = std::move(model), request = std::move(request)](std::stop_token stop) {
    Race::Outcome outcome;
    // Everything thrown becomes an outcome, since a task's work must not throw and the caller is
    // waiting for a result.
    try {
      std::string text = model->respond(request, stop);
      // Model texts are UTF-8 like every other text of the program.
      if (!text::isValidUTF8(text)) text = text::decodeUTF8(text);
      outcome = std::move(text);
    } catch (...) {
      outcome = AIFailure::fromCurrentException();
    }
    race->finish(std::move(outcome));
  });
}

void startTimerTask(const std::shared_ptr<Race>& race, AISession::Duration timeout) {
  startInRace(race, [race, timeout](std::stop_token stop) {
    sleepOnBootClock(timeout, stop);
    // A timer woken by a stop request must not report a timeout.
    if (stop.stop_requested()) return;
    race->finish(AIFailure{AIFailure::Kind::timeout, "no answer in " + AISession::durationText(timeout)});
  });
}

}  // namespace

std::string AISession::run(const AIRequest& request, std::stop_token stop) const {
  // A request that is already stopped fails here, before any thread is started.
  if (stop.stop_requested()) throw cancelled();
  auto race = std::make_shared<Race>();
  auto continuation = std::make_shared<Race::Continuation>();
  Race::Outcome outcome;
  {
    // If stop was requested since the check above, the callback runs at once, inside this
    // constructor, so the race can be decided before either task starts. Leaving the block
    // unregisters it.
    std::stop_callback onCancel(stop, [race] { race->finish(cancelled()); });
    race->install(continuation);
    startModelTask(race, model, request);
    startTimerTask(race, timeout);
    outcome = continuation->await();
  }
  if (auto* failure = std::get_if<AIFailure>(&outcome)) throw std::move(*failure);
  return std::get<std::string>(std::move(outcome));
}

std::string AISession::respond(std::string_view prompt, std::int64_t maxTokens, std::stop_token stop) const {
  return run(AIRequest{instructions, std::string(prompt), std::nullopt, maxTokens, true}, std::move(stop));
}

nlohmann::json AISession::generateJSON(std::string_view prompt, const AISchema& schema, std::int64_t maxTokens,
                                       std::stop_token stop) const {
  std::string answer = run(AIRequest{instructions, std::string(prompt), schema, maxTokens, true}, std::move(stop));
  // Without exceptions, a syntax error yields a discarded value, which is tested next.
  nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded())
    throw AIFailure{AIFailure::Kind::decoding,
                    "not JSON: " + std::string(text::characterPrefix(answer, notJSONQuoteLimit))};
  if (auto problem = schema.validate(parsed, "answer")) throw AIFailure{AIFailure::Kind::decoding, *problem};
  return parsed;
}

AIFailure AISession::decodingFailure(const std::exception& error) {
  std::string description = text::decodeUTF8(error.what());
  return {AIFailure::Kind::decoding, std::string(text::characterPrefix(description, descriptionLimit))};
}

std::int64_t AISession::promptRoom(std::int64_t answerTokens, std::int64_t reserve) const {
  // Wide arithmetic: no input can overflow, and the result is clamped back into 64 bits.
  const __int128 instructionCharacters = static_cast<__int128>(text::characterCount(instructions));
  // With a context of 4096 tokens, an answer of 500, a reserve of 100 and 300 characters of
  // instructions, 4096 - 500 - 100 - 100 - 50 leaves 3346 tokens, or 10038 characters. A negative
  // remainder becomes 0.
  const __int128 tokens = static_cast<__int128>(model->contextSize()) - answerTokens - reserve -
                          instructionCharacters / charactersPerToken - spareTokens;
  const __int128 room = std::max<__int128>(0, charactersPerToken * tokens);
  return static_cast<std::int64_t>(std::min<__int128>(room, INT64_MAX));
}

std::string AISession::durationText(Duration duration) {
  std::string number = text::formatShortest(duration.count());
  // "30" becomes "30.0", while "0.5", a number with an exponent, "inf" and "nan" stay as they are.
  if (number.find_first_of(".eEn") == std::string::npos) number += ".0";
  return number + " seconds";
}

}  // namespace vx::ai
