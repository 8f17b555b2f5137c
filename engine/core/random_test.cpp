/*
 * Checks the random generator with fixed seeds, so a failure repeats on the next run. Bounds are
 * tested over many draws, with empty and reversed ranges beside the normal ones.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace engine {
namespace {

TEST(RandomTest, SameSeedSameSequence) {
  Random a(7);
  Random b(7);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
    // Mixes integer and float draws, so both generators must advance equally for each kind.
    EXPECT_EQ(a.Value(), b.Value());
  }
  Random c(7);
  const int first = c.Range(0, 1 << 30);
  c.Seed(7);
  EXPECT_EQ(c.Range(0, 1 << 30), first);
}

TEST(RandomTest, IntRangeExcludesMaxAndCoversTheRest) {
  Random random(1);
  std::set<int> seen;
  // 2000 draws over the 15 values 15 to 29 give about 133 each, so a reachable value is
  // practically certain to appear.
  for (int i = 0; i < 2000; ++i) {
    const int value = random.Range(15, 30);
    ASSERT_GE(value, 15);
    ASSERT_LT(value, 30);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 15u);
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(5, 2), 5);
  EXPECT_EQ(random.Range(-3, -2), -3);
}

TEST(RandomTest, FloatRangeStaysWithinBothEnds) {
  Random random(2);
  for (int i = 0; i < 2000; ++i) {
    const float value = random.Range(-1.5f, 2.5f);
    ASSERT_GE(value, -1.5f);
    ASSERT_LE(value, 2.5f);
    const float reversed = random.Range(3.0f, 1.0f);
    ASSERT_GE(reversed, 1.0f);
    ASSERT_LE(reversed, 3.0f);
    const float unit = random.Value();
    ASSERT_GE(unit, 0.0f);
    ASSERT_LE(unit, 1.0f);
  }
  EXPECT_EQ(random.Range(4.0f, 4.0f), 4.0f);
}

}  // namespace
}  // namespace engine
