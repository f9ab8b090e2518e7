/*
 * Checks that a newer begin() makes the earlier identifier stale, so a late finish() with it
 * returns false and leaves the gate busy, and that UUIDs have the version 4 form.
 */
#include <gtest/gtest.h>

#include "AIKit/AIRequestGate.h"

namespace vx::ai {
namespace {

TEST(AIRequestGate, KeepsOnlyTheLatestRequest) {
  AIRequestGate gate;
  EXPECT_FALSE(gate.isBusy());
  EXPECT_FALSE(gate.finish(UUID::random()));

  UUID first = gate.begin();
  UUID second = gate.begin();
  EXPECT_NE(first, second);
  EXPECT_FALSE(gate.isCurrent(first));
  EXPECT_FALSE(gate.finish(first));
  EXPECT_TRUE(gate.isBusy());
  EXPECT_TRUE(gate.isCurrent(second));
  EXPECT_TRUE(gate.finish(second));
  EXPECT_FALSE(gate.isBusy());
  EXPECT_EQ(gate, AIRequestGate{});

  UUID third = gate.begin();
  gate.clear();
  EXPECT_FALSE(gate.isCurrent(third));
  EXPECT_FALSE(gate.isBusy());
}

TEST(UUID, IsARandomVersionFourIdentifier) {
  UUID id = UUID::random();
  std::string text = id.text();
  ASSERT_EQ(text.size(), 36u);
  EXPECT_EQ(text[8], '-');
  EXPECT_EQ(text[14], '4');
  // Character 19 is the high digit of byte 8, whose top bits are 10, hence 8 to B.
  EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
}

}  // namespace
}  // namespace vx::ai
