// The generator: the seed from the clock, its sequence, and the bound.
#include "common/random.h"

#include <gtest/gtest.h>

#include "testing/fake_platform.h"

namespace {

// Pins the generator to exact numbers by setting the global seed before drawing, so the results
// repeat from run to run.
TEST(SeedFromClock, BytesAreSecondHundredthsHourMinute) {
  platform::FakePlatform fake;
  struct Case {
    platform::TimeOfDay time;
    uint32_t seed;
  } const kCases[] = {
      {{12, 34, 56, 78}, 944639010u},
      {{0, 0, 0, 0}, 0u},
      {{23, 59, 59, 99}, 0x3B63173Bu},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seed);
    fake.clock.SetTimeOfDay(c.time);
    // Not 0, so that the midnight case shows the seed was written.
    RandomSeed = 1;
    SeedFromClock();
    EXPECT_EQ(RandomSeed, c.seed);
  }
}

TEST(RandomBelow, ExampleDraws) {
  RandomSeed = 944639010u;
  EXPECT_EQ(RandomBelow(9), 7u);
  EXPECT_EQ(RandomSeed, 3369583787u);

  RandomSeed = 944639010u;
  EXPECT_EQ(RandomBelow(10), 7u);

  RandomSeed = 0;
  EXPECT_EQ(RandomBelow(100), 0u);
  // The second seed is 134775814, about 0.0314 of 2^32, and 100 times that is cut to 3.
  EXPECT_EQ(RandomBelow(100), 3u);
}

// A 32-bit seed times 1 stays below 2^32, so the high half is 0, as it is for a bound of 0.
TEST(RandomBelow, BoundsZeroAndOneGiveZeroAndStillAdvance) {
  for (uint32_t bound : {0u, 1u}) {
    SCOPED_TRACE(bound);
    RandomSeed = 0;
    EXPECT_EQ(RandomBelow(bound), 0u);
    EXPECT_EQ(RandomSeed, 1u);
    EXPECT_EQ(RandomBelow(bound), 0u);
    EXPECT_EQ(RandomSeed, 134775814u);
  }
}

// The 32-bit bound gives what a 16-bit one gave below 65536, and stays below
// any bound, up to the largest.
TEST(RandomBelow, StaysBelowTheBound) {
  RandomSeed = 12345;
  for (int i = 0; i < 10000; ++i) {
    uint32_t before = RandomSeed;
    uint32_t draw16 = RandomBelow(65535);
    ASSERT_LE(draw16, 65534u);
    uint32_t after = RandomSeed;
    ASSERT_EQ(draw16, static_cast<uint32_t>((static_cast<uint64_t>(after) * 65535u) >> 32));
    // Back to the seed before the draw, so that both bounds are tried on the same step.
    RandomSeed = before;
    ASSERT_LT(RandomBelow(0xFFFFFFFFu), 0xFFFFFFFFu);
    ASSERT_EQ(RandomSeed, after);
  }
}

TEST(RandomBelow, CoversEveryValueOfASmallBound) {
  RandomSeed = 944639010u;
  int seen[10] = {};
  for (int i = 0; i < 1000; ++i) ++seen[RandomBelow(10)];
  // 1000 draws over 10 values average 100 each; more than half of that is asked of each value.
  for (int v = 0; v < 10; ++v) EXPECT_GT(seen[v], 50) << v;
}

}  // namespace
