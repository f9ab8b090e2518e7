/*
 * Fixes the behaviour that the session tests rely on in FakeModel: it logs each request, then
 * answers from fixed text or a closure, or fails with an AIFailure. Its delay can be cut short by
 * a stop token unless the model is told to ignore cancellation.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>

#include "AIKit/FakeModel.h"

namespace vx::ai {
namespace {

using namespace std::chrono_literals;

// A default stop_token can never be stopped, so calls without one run to their scripted end.
AIFailure failureOf(FakeModel& model, const AIRequest& request, std::stop_token stop = {}) {
  try {
    model.respond(request, stop);
  } catch (const AIFailure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no failure";
  return {};
}

TEST(FakeModel, AnswersWithItsTextAndLogsEveryRequestInOrder) {
  FakeModel model("ok");
  EXPECT_EQ(model.availability(), AIAvailability::available());
  EXPECT_EQ(model.contextSize(), 4096);
  AIRequest first{"i", "one", std::nullopt, 10, true};
  AIRequest second{"i", "two", AISchema::string(), 20, false};
  EXPECT_EQ(model.respond(first, {}), "ok");
  EXPECT_EQ(model.respond(second, {}), "ok");
  EXPECT_EQ(model.requests(), (std::vector<AIRequest>{first, second}));
  // The two requests differ in the schema alone, so equality must take it into account.
  EXPECT_NE(first, (AIRequest{"i", "one", AISchema::string(), 10, true}));
}

TEST(FakeModel, FailsAsScriptedAndStillLogs) {
  FakeModel unavailable(AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff), 2048, std::nullopt,
                        false, [](const AIRequest&) { return "never"; });
  EXPECT_EQ(failureOf(unavailable, {}),
            AIFailure(AIFailure::Kind::unavailable,
                      "Turn on Apple Intelligence in System Settings › Apple Intelligence & Siri."));
  EXPECT_EQ(unavailable.requests().size(), 1u);

  FakeModel refusing(AIFailure(AIFailure::Kind::refusal, "no"));
  EXPECT_EQ(failureOf(refusing, {}), AIFailure(AIFailure::Kind::refusal, "no"));

  // failureOf catches nothing but AIFailure, so respond() itself must have converted the
  // logic_error, and by its text, as AIFailure::from does.
  FakeModel throwing(AIAvailability::available(), 4096, std::nullopt, false,
                     [](const AIRequest&) -> std::string { throw std::logic_error("concurrentRequests"); });
  EXPECT_EQ(failureOf(throwing, {}).kind, AIFailure::Kind::rateLimited);
}

TEST(FakeModel, ACancelledRequestFailsUnlessCancellationIsIgnored) {
  std::stop_source stopped;
  stopped.request_stop();
  // Even without a delay to interrupt, a stopped token makes the request fail.
  FakeModel quick("ok");
  EXPECT_EQ(failureOf(quick, {}, stopped.get_token()), AIFailure(AIFailure::Kind::cancelled, ""));
  FakeModel honouring("ok", 10s, false);
  EXPECT_EQ(failureOf(honouring, {}, stopped.get_token()), AIFailure(AIFailure::Kind::cancelled, ""));
  // The lower bound shows that the full delay is slept although the token was stopped beforehand.
  FakeModel ignoring("ok", 50ms, true);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ignoring.respond({}, stopped.get_token()), "ok");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(FakeModel, JsonTextIsCompactWithSortedKeys) {
  std::map<std::string, nlohmann::json> record{{"b", 1}, {"a", {true, nullptr, "x y"}}};
  EXPECT_EQ(FakeModel::jsonText(record), R"({"a":[true,null,"x y"],"b":1})");
  // Keys are sorted at each level, not just the outermost, so equal records give equal text.
  EXPECT_EQ(FakeModel::jsonText(nlohmann::json::parse(R"({"z": {"d": 1, "c": 2}, "y": 0})")),
            R"({"y":0,"z":{"c":2,"d":1}})");
  // A lone FF byte is not UTF-8 and cannot be written as JSON; the result is the text "null"
  // instead of an exception.
  EXPECT_EQ(FakeModel::jsonText(std::string("\xFF")), "null");
}

}  // namespace
}  // namespace vx::ai
