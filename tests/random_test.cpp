// random_test.cpp -- the generator's sequence and the clock's share of the seed.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform.h"
#include "random.h"
#include "testing.h"

namespace zop {
namespace {

TEST(NextRandom, FromSeedZeroGives9Then2Then4) {
  uint32_t seed = 0;
  // The seed becomes 39894229; shifted right by 4 it is 2493389, and the remainder by 10 is 9. The
  // range is inclusive, so 9 means ten values.
  EXPECT_EQ(9u, NextRandom(seed, 9));
  EXPECT_EQ(0x260BCD5u, seed);
  EXPECT_EQ(2u, NextRandom(seed, 9));
  EXPECT_EQ(0x1D5431A6u, seed);
  EXPECT_EQ(4u, NextRandom(seed, 9));
}

TEST(NextRandom, ZeroRangeGivesZeroAndStillAdvances) {
  uint32_t seed = 0;
  for (int i = 0; i < 5; ++i) {
    uint32_t before = seed;
    // The remainder by 0 + 1 is 0 whatever the seed holds.
    EXPECT_EQ(0u, NextRandom(seed, 0));
    EXPECT_EQ(before * 1664525u + 39894229u, seed);
  }
}

TEST(NextRandom, UsesTheUpperBitsAndWrapsModulo2To32) {
  uint32_t seed = 0xFFFFFFFFu;
  uint32_t expected_seed = 0xFFFFFFFFu * 1664525u + 39894229u;
  // 0xFFFFFFFF acts as -1, so the new seed is 39894229 - 1664525 = 38229704; shifted right by 4 it
  // is 2389356, which gives 356.
  EXPECT_EQ((expected_seed >> 4) % 1000u, NextRandom(seed, 999));
  EXPECT_EQ(expected_seed, seed);
}

struct SeedCase {
  int h, m, s, ms;
  uint32_t expected;
};

// The sum wraps modulo 2 to the 32: 12:34:56.789 gives 789 * 65535 + 12 * 512 + 34 * 256 + 56 *
// 324283767 = 18211612915, which leaves 1031743731.
TEST(SeedIncrement, MixesTheFourClockFields) {
  static const SeedCase kCases[] = {
      {12, 34, 56, 789, 1031743731u},  // a clock reading with every field set
      {0, 0, 0, 0, 0u},                // midnight adds nothing
      {0, 0, 0, 1, 65535u},            // one millisecond
      {1, 0, 0, 0, 512u},              // one hour
      {0, 1, 0, 0, 256u},              // one minute
      {0, 0, 1, 0, 324283767u},        // one second
      {23, 59, 59, 999, 999u * 65535u + 23u * 512u + 59u * 256u + 59u * 324283767u},
  };
  for (const SeedCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.h << ':' << c.m << ':' << c.s << '.' << c.ms);
    EXPECT_EQ(c.expected, SeedIncrement(static_cast<uint32_t>(c.h), static_cast<uint32_t>(c.m),
                                        static_cast<uint32_t>(c.s), static_cast<uint32_t>(c.ms)));
  }
}

TEST(MixSeedWithTime, AddsTheClockToTheSeed) {
  ClockReading noon{12, 34, 56, 789};
  SetClockOverride(&noon);
  uint32_t seed = 0;
  MixSeedWithTime(seed);
  EXPECT_EQ(1031743731u, seed);
  MixSeedWithTime(seed);
  EXPECT_EQ(2u * 1031743731u, seed);
  // The override was given as a pointer to the local noon, so it is taken back before the test
  // returns and later tests do not meet it.
  SetClockOverride(nullptr);
}

TEST(ReadUtcClock, GivesFieldsInRange) {
  ClockReading now = ReadUtcClock();
  EXPECT_GE(now.hour, 0);
  EXPECT_LE(now.hour, 23);
  EXPECT_GE(now.minute, 0);
  EXPECT_LE(now.minute, 59);
  EXPECT_GE(now.second, 0);
  // The limit is 60, not 59, to allow for a leap second.
  EXPECT_LE(now.second, 60);
  EXPECT_GE(now.millisecond, 0);
  EXPECT_LE(now.millisecond, 999);
}

}  // namespace
}  // namespace zop
