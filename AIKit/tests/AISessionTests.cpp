/*
 * Exercises AISession against scripted models, and the Race and AITask pieces beneath it. A
 * request sets the model's answer, the time limit and the caller's stop token against each other;
 * the first outcome reaches the caller and the other tasks are told to stop. Since tasks run on
 * threads that can outlive the call, tests wait with AITask::waitUntilNoneLeft before judging what
 * was cleaned up. Time is checked with wide bounds: something that ends within a minute was cut
 * short, because its natural end lies ten minutes away.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "AIKit/AISession.h"
#include "AIKit/AITask.h"
#include "AIKit/FakeModel.h"
#include "AIKit/Race.h"

namespace vx::ai {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Bounds are generous, for a sanitizer build on a loaded machine: what they tell apart waits ten
// minutes.
constexpr auto quickly = 60s;
// Must stay far above quickly, or a wait that ran to its end could pass for one that was
// cancelled.
constexpr auto never = 600s;

// Shows what generate<T>() needs from a type: a static schema() to check the reply against and a
// from_json to decode it.
struct Answer {
  std::string match;
  std::vector<std::string> columns;
  static AISchema schema() {
    return AISchema::object({AIField("match", AISchema::choice({"all", "any"})),
                             AIField("columns", AISchema::array(AISchema::string(), 2))});
  }
};

// Found by nlohmann::json through argument-dependent lookup, so it has to stay in the namespace of
// Answer. at() throws on a missing key, but generate() has checked the schema by then.
void from_json(const nlohmann::json& json, Answer& answer) {
  json.at("match").get_to(answer.match);
  json.at("columns").get_to(answer.columns);
}

static_assert(AIGenerable<Answer>);

class AISessionTest : public ::testing::Test {
 protected:
  // The running count is not tied to a session, so a thread left over from one test would upset
  // the counts in the next. A failed assertion here skips the test body.
  void SetUp() override { ASSERT_TRUE(AITask::waitUntilNoneLeft(quickly)) << "threads left by an earlier test"; }
};

// A model that ignores cancellation and answers only once the test opens its gate.
std::shared_ptr<FakeModel> gatedModel(const std::shared_future<void>& gate) {
  // The closure holds its own copy of the shared_future, so the model can go on waiting after the
  // caller has left. The 0s is its delay and true makes it ignore cancellation.
  return std::make_shared<FakeModel>(AIAvailability::available(), 4096, 0s, true, [gate](const AIRequest&) {
    gate.wait();
    return std::string("late");
  });
}

// Turns the expected throw into a value that can be compared. Other exception types pass through
// and fail the test; a call that returns normally is reported and yields a default failure.
AIFailure failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const AIFailure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no failure";
  return {};
}

TEST_F(AISessionTest, AnAnswerEndsTheRaceAndItsTimer) {
  auto model = std::make_shared<FakeModel>("hello");
  AISession session(model, "Be brief.", never);
  auto start = Clock::now();
  EXPECT_EQ(session.respond("Say hello", 50), "hello");
  // The timer thread must not sleep on for its ten minutes.
  EXPECT_TRUE(AITask::waitUntilNoneLeft(quickly));
  EXPECT_LT(Clock::now() - start, quickly);
  ASSERT_EQ(model->requests().size(), 1u);
  EXPECT_EQ(model->requests()[0], (AIRequest{"Be brief.", "Say hello", std::nullopt, 50, true}));
}

// The model would take ten minutes, so the timeout must come from the session's 0.2 second limit,
// and the lower bound shows that it doesn't fire early.
TEST_F(AISessionTest, TheTimeLimitCancelsASlowModel) {
  auto model = std::make_shared<FakeModel>("late", never, false);
  AISession session(model, "", 0.2s);
  auto start = Clock::now();
  EXPECT_EQ(failureOf([&] { session.respond("?", 10); }),
            AIFailure(AIFailure::Kind::timeout, "no answer in 0.2 seconds"));
  EXPECT_GE(Clock::now() - start, 0.2s);
  EXPECT_TRUE(AITask::waitUntilNoneLeft(quickly));  // the model's sleep was cut short
}

TEST_F(AISessionTest, AModelIgnoringCancellationDoesNotHoldTheCaller) {
  std::promise<void> gate;
  std::once_flag opened;
  // Both the guard and the test body may open the gate, and a second set_value() on a promise
  // throws, hence the once_flag.
  const auto open = [&] { std::call_once(opened, [&] { gate.set_value(); }); };
  auto model = gatedModel(gate.get_future().share());
  AISession session(model, "", 0.2s);
  // A caller held until the model answers is freed after a minute, and the case fails.
  std::jthread guard([&](std::stop_token stop) {
    // The predicate is constantly false, so this wait ends in two ways: a stop request, or a full
    // minute gone by. Only the second opens the gate. The guard is declared after the gate and the
    // flag, so it is joined before they are destroyed.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, quickly, [] { return false; });
    if (!stop.stop_requested()) open();
  });
  const auto start = Clock::now();
  EXPECT_EQ(failureOf([&] { session.respond("?", 10); }).kind, AIFailure::Kind::timeout);
  ASSERT_LT(Clock::now() - start, quickly) << "the caller waited for the model";
  EXPECT_GE(AITask::running(), 1u);  // the model runs on, owning what it uses
  // Drops both owners the test knows of, the local pointer and the session's. If the model is
  // still alive after that, the running task holds it.
  std::weak_ptr<FakeModel> watch = model;
  model.reset();
  session.model.reset();
  EXPECT_FALSE(watch.expired());
  // Ends the guard's wait now, so that joining it doesn't take up the rest of the minute.
  guard.request_stop();
  open();
  EXPECT_TRUE(AITask::waitUntilNoneLeft(quickly));
  EXPECT_TRUE(watch.expired());  // and lets go of it when it ends; its answer went nowhere
}

TEST_F(AISessionTest, TheCallersCancellationEndsTheWaitAtOnce) {
  // The first round uses a model that gives up when cancelled, the second one that doesn't; the
  // caller must be released equally fast in both.
  for (bool ignores : {false, true}) {
    // Neither answers before the test is over: only the cancellation can end the wait.
    std::promise<void> gate;
    auto model = ignores ? gatedModel(gate.get_future().share()) : std::make_shared<FakeModel>("late", never);
    AISession session(model, "", never);
    std::stop_source caller;
    std::jthread canceller([&] {
      std::this_thread::sleep_for(100ms);
      caller.request_stop();
    });
    auto start = Clock::now();
    EXPECT_EQ(failureOf([&] { session.respond("?", 10, caller.get_token()); }),
              AIFailure(AIFailure::Kind::cancelled, ""));
    EXPECT_LT(Clock::now() - start, quickly) << "ignores cancellation: " << ignores;
    // Lets the gated model return; without this its thread would still be waiting when the next
    // line looks for leftovers. In the first round nobody waits on the gate.
    gate.set_value();
    EXPECT_TRUE(AITask::waitUntilNoneLeft(quickly));
  }
}

TEST_F(AISessionTest, AnAlreadyCancelledCallerNeverReachesTheModel) {
  auto model = std::make_shared<FakeModel>("hello");
  AISession session(model, "", 30s);
  std::stop_source caller;
  caller.request_stop();
  EXPECT_EQ(failureOf([&] { session.respond("?", 10, caller.get_token()); }),
            AIFailure(AIFailure::Kind::cancelled, ""));
  // The stop token is looked at before work begins: no task is left and the model's log stays
  // empty.
  EXPECT_EQ(AITask::running(), 0u);
  EXPECT_TRUE(model->requests().empty());
}

TEST_F(AISessionTest, ModelFailuresPassThroughUnchanged) {
  const AIFailure refusal(AIFailure::Kind::refusal, "I’d rather not");
  AISession session(std::make_shared<FakeModel>(refusal), "", 30s);
  EXPECT_EQ(failureOf([&] { session.respond("?", 10); }), refusal);

  auto notReady = std::make_shared<FakeModel>(AIAvailability::unavailable(AIUnavailableReason::modelNotReady), 4096,
                                              std::nullopt, false, [](const AIRequest&) { return "never"; });
  session.model = notReady;
  EXPECT_EQ(
      failureOf([&] { session.respond("?", 10); }),
      AIFailure(AIFailure::Kind::unavailable, "Apple Intelligence is still getting ready (its model is downloading)."));
  // The request was logged, so the session did ask the model and the refusal came from there, not
  // from a check made beforehand.
  EXPECT_EQ(notReady->requests().size(), 1u);
  EXPECT_TRUE(AITask::waitUntilNoneLeft(quickly));
}

TEST_F(AISessionTest, OneSessionServesConcurrentRequests) {
  auto model = std::make_shared<FakeModel>(AIAvailability::available(), 4096, 0.05s, false,
                                           [](const AIRequest& request) { return "re: " + request.prompt; });
  AISession session(model, "", 30s);
  // Each caller writes to its own element, so the vector needs no lock as long as its size doesn't
  // change.
  std::vector<std::string> answers(8);
  {
    // The inner block ends by joining the callers, so the answers are complete before they are
    // read.
    std::vector<std::jthread> callers;
    for (std::size_t i = 0; i < answers.size(); ++i)
      callers.emplace_back([&, i] { answers[i] = session.respond(std::to_string(i), 10); });
  }
  for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "re: " + std::to_string(i));
  EXPECT_EQ(model->requests().size(), answers.size());
}

TEST_F(AISessionTest, AnswerTextIsRepairedToUTF8) {
  // The byte E9 opens a three-byte sequence that never continues, so it is replaced by U+FFFD.
  AISession session(std::make_shared<FakeModel>("caf\xE9"), "", 30s);
  EXPECT_EQ(session.respond("?", 10), "caf\uFFFD");
}

TEST_F(AISessionTest, GenerateChecksAndDecodesTheAnswer) {
  // A rejected reply makes generate() throw, which skips the request check below and carries the
  // failure out to failureOf.
  auto ask = [](std::string reply) {
    auto model = std::make_shared<FakeModel>(std::move(reply));
    AISession session(model, "rules", 30s);
    Answer answer = session.generate<Answer>("question", 200);
    EXPECT_EQ(model->requests().at(0), (AIRequest{"rules", "question", Answer::schema(), 200, true}));
    return answer;
  };
  Answer answer = ask(R"({"match": "any", "columns": ["CITY"]})");
  EXPECT_EQ(answer.match, "any");
  EXPECT_EQ(answer.columns, std::vector<std::string>{"CITY"});

  // The prose is 82 characters plus 60 dots, so the 120 quoted in the message end before the JSON
  // starts. Valid JSON at the end doesn't save a reply that begins with chatter.
  const std::string chatty =
      "Sure! Here is the filter you asked for, with every condition spelled out as JSON: " + std::string(60, '.') +
      R"({"match": "all", "columns": []})";
  EXPECT_EQ(failureOf([&] { ask(chatty); }),
            AIFailure(AIFailure::Kind::decoding, "not JSON: " + chatty.substr(0, 120)));
  EXPECT_EQ(failureOf([&] { ask(""); }), AIFailure(AIFailure::Kind::decoding, "not JSON: "));
  EXPECT_EQ(failureOf([&] { ask(R"({"columns": []})"); }),
            AIFailure(AIFailure::Kind::decoding, "answer.match: missing"));
  EXPECT_EQ(failureOf([&] { ask(R"({"match": "all", "columns": ["A", "B", "C"]})"); }),
            AIFailure(AIFailure::Kind::decoding, "answer.columns: 3 items, at most 2"));
}

TEST_F(AISessionTest, ADecoderErrorBecomesADecodingFailure) {
  AISession session(std::make_shared<FakeModel>(R"({"n": "seven"})"), "", 30s);
  // The schema asks for a string and "seven" is one, so validation passes; decoding into a map of
  // integers is what fails, and the library's own error text ends up in the message.
  AIFailure failure = failureOf([&] {
    session.generate<std::map<std::string, std::int64_t>>("?", AISchema::object({AIField("n", AISchema::string())}),
                                                          10);
  });
  EXPECT_EQ(failure.kind, AIFailure::Kind::decoding);
  EXPECT_NE(failure.message.find("type must be number"), std::string::npos) << failure.message;
}

TEST(AISession, PromptRoomLeavesTheAnswerTheReserveAndTheInstructions) {
  const std::string instructions(533, 'i');
  AISession session(std::make_shared<FakeModel>("x"), instructions, 30s);
  EXPECT_EQ(session.promptRoom(200, 400), 9807);
  session.model = std::make_shared<FakeModel>(AIAvailability::available(), 600, std::nullopt, false,
                                              [](const AIRequest&) { return ""; });
  // The two arguments, 200 and 400, already use up the context size of 600, and the instructions
  // come on top; the result is 0, not a negative number.
  EXPECT_EQ(session.promptRoom(200, 400), 0);
  // These are 534 code points but 533 user-perceived characters, so the room must equal that of
  // the 533 plain letters above.
  session.instructions = std::string(533, 'e') + "\u0301";  // the accent joins the last letter
  session.model = std::make_shared<FakeModel>("x");
  EXPECT_EQ(session.promptRoom(200, 400), 9807);
}

TEST(AISession, DurationTextHasAFractionalDigit) {
  // A whole number still gets its ".0", while 0.25 keeps both of its digits.
  EXPECT_EQ(AISession::durationText(30s), "30.0 seconds");
  EXPECT_EQ(AISession::durationText(250ms), "0.25 seconds");
  EXPECT_EQ(AISession::durationText(1.5s), "1.5 seconds");
}

TEST(Race, DeliversTheFirstOutcomeOnceAndCancelsEveryTask) {
  auto race = std::make_shared<Race>();
  // Finishing before a continuation is installed must not lose the outcome: the race keeps it and
  // hands it over on install().
  race->finish(std::string("early"));
  race->finish(AIFailure(AIFailure::Kind::timeout, "second"));  // the first early outcome stays
  auto continuation = std::make_shared<Race::Continuation>();
  race->install(continuation);
  EXPECT_EQ(std::get<std::string>(continuation->await()), "early");

  std::atomic<bool> cancelled{false};
  // The task loops until it is told to stop, so it can end only if add() cancels a task that joins
  // a decided race.
  race->add(AITask::start([&](std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
    cancelled = true;
  }));
  EXPECT_TRUE(AITask::waitUntilNoneLeft(quickly));
  EXPECT_TRUE(cancelled);  // added after the race was decided
  race->finish(std::string("dropped"));
}

TEST(Race, CancelsTasksAddedBeforeTheOutcome) {
  auto race = std::make_shared<Race>();
  auto continuation = std::make_shared<Race::Continuation>();
  race->install(continuation);
  // Atomic because both task threads increment it. The tasks hold it by reference, so they must be
  // gone before the test returns.
  std::atomic<int> stopped{0};
  for (int i = 0; i < 2; ++i)
    race->add(AITask::start([&](std::stop_token stop) {
      while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
      ++stopped;
    }));
  // Deciding the race is what stops both loops; the later "late" must neither replace the outcome
  // nor be delivered.
  race->finish(AIFailure(AIFailure::Kind::cancelled, ""));
  race->finish(std::string("late"));
  EXPECT_EQ(std::get<AIFailure>(continuation->await()).kind, AIFailure::Kind::cancelled);
  EXPECT_TRUE(AITask::waitUntilNoneLeft(quickly));
  EXPECT_EQ(stopped, 2);
}

}  // namespace
}  // namespace vx::ai
