#pragma once
// A scripted model: availability, context size, an optional delay (honouring or ignoring
// cancellation) and a reply function fixed when it is made. It logs every request it receives,
// at arrival, so tests can read exactly what was asked. The application never creates one.

#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "AIKit/AIFailure.h"
#include "AIKit/AIModel.h"

namespace vx::ai {

class FakeModel : public AIModel {
 public:
  using Duration = std::chrono::duration<double>;
  // The answer text; a failure is thrown as AIFailure.
  using Reply = std::function<std::string(const AIRequest&)>;

  FakeModel(AIAvailability availability, std::int64_t contextSize, std::optional<Duration> delay,
            bool ignoresCancellation, Reply reply);
  // Available, 4096 tokens, answers every request with `text`.
  explicit FakeModel(std::string text, std::optional<Duration> delay = std::nullopt, bool ignoresCancellation = false);
  // Available, 4096 tokens, no delay, fails every request with `failure`.
  explicit FakeModel(AIFailure failure);

  AIAvailability availability() const override { return availability_; }
  std::int64_t contextSize() const override { return contextSize_; }
  std::string respond(const AIRequest& request, std::stop_token stop) override;
  void prewarm(const std::string&, std::stop_token) override {}

  // A copy of the log, in arrival order.
  std::vector<AIRequest> requests() const;

  // Compact JSON with every object's keys sorted, for comparing data as stable text;
  // "null" when the value cannot be encoded (for example text that is not UTF-8).
  template <typename T>
  static std::string jsonText(const T& value) {
    try {
      return nlohmann::json(value).dump();
    } catch (const std::exception&) {
      return "null";
    }
  }

 private:
  const AIAvailability availability_;
  const std::int64_t contextSize_;
  const std::optional<Duration> delay_;
  const bool ignoresCancellation_;
  const Reply reply_;
  mutable std::mutex lock_;
  std::vector<AIRequest> log_;
};

}  // namespace vx::ai
