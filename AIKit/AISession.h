#pragma once
// What the program uses to ask a model: a model, standing instructions and a time limit.
// Every request races the model against the limit and the caller's stop token on worker
// threads; the caller blocks until the first of the three decides. Nothing is kept between
// requests, and one session may serve several requests at once.
//
// Every operation throws only AIFailure.

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>
#include <string_view>

#include "AIKit/AIFailure.h"
#include "AIKit/AIGenerable.h"
#include "AIKit/AIModel.h"
#include "AIKit/AIRequest.h"
#include "AIKit/AISchema.h"

namespace vx::ai {

struct AISession {
  using Duration = std::chrono::duration<double>;  // seconds

  std::shared_ptr<AIModel> model;  // never null; shared, not copied, with the session
  std::string instructions;
  Duration timeout;

  AISession(std::shared_ptr<AIModel> model, std::string instructions, Duration timeout)
      : model(std::move(model)), instructions(std::move(instructions)), timeout(timeout) {}

  // The model's free answer text.
  std::string respond(std::string_view prompt, std::int64_t maxTokens, std::stop_token stop = {}) const;

  // The answer as JSON that fits `schema` (`decoding` failure otherwise), decoded as T through
  // nlohmann-json's from_json.
  template <typename T>
  T generate(std::string_view prompt, const AISchema& schema, std::int64_t maxTokens, std::stop_token stop = {}) const {
    nlohmann::json answer = generateJSON(prompt, schema, maxTokens, std::move(stop));
    try {
      return answer.template get<T>();
    } catch (const std::exception& error) {
      throw decodingFailure(error);
    }
  }

  template <AIGenerable T>
  T generate(std::string_view prompt, std::int64_t maxTokens, std::stop_token stop = {}) const {
    return generate<T>(prompt, T::schema(), maxTokens, std::move(stop));
  }

  // The parsed answer after the schema check; what `generate` decodes.
  nlohmann::json generateJSON(std::string_view prompt, const AISchema& schema, std::int64_t maxTokens,
                              std::stop_token stop = {}) const;

  // How many characters of prompt still fit beside the instructions, an answer of
  // `answerTokens` and `reserve` spare tokens, at three characters per token; never negative.
  std::int64_t promptRoom(std::int64_t answerTokens, std::int64_t reserve) const;

  // "30.0 seconds": the text of a time limit in a `timeout` failure.
  static std::string durationText(Duration duration);

 private:
  // One request against the time limit and `stop`.
  std::string run(const AIRequest& request, std::stop_token stop) const;
  static AIFailure decodingFailure(const std::exception& error);
};

}  // namespace vx::ai
