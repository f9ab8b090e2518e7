#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TextKit/Text.h"

namespace vx::text {
namespace {

// The first use of the shared tables, collator and break iterators races here on purpose: this
// program holds nothing else, so no earlier test has built them.
TEST(Threads, TextServicesServeManyThreadsFromTheFirstUse) {
  const std::vector<std::string> texts = {"Stra\u00DFe 10", "strasse 9",          "\u00C9cole", "e\u0301cole",
                                          "item 2",         "\u0416\u0443\u043A", "a\r\nb",     "\U0001F1E9\U0001F1EA",
                                          "\u4E00"};
  std::atomic<int> ready = 0;
  std::vector<std::vector<std::string>> results(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready < static_cast<int>(results.size())) {
      }
      for (const auto& a : texts) {
        std::string key;
        appendSortKey(a, key);
        results[t].push_back(fold(a) + "|" + std::to_string(characterCount(a)) + "|" + key);
        for (const auto& b : texts) results[t].push_back(std::to_string(compare(a, b)));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 1; t < results.size(); ++t) EXPECT_EQ(results[t], results[0]);
}

}  // namespace
}  // namespace vx::text
