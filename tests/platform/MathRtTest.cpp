/*
 * Checks that Round sends exact halves to the even neighbour, keeps values just under a half below
 * it, stays exact near the 32-bit ends, and that RoundInto agrees.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/MathRt.h"

namespace {

TEST(Round, HalvesGoToTheEvenNeighbourAndRoundIntoAgrees) {
  struct Case {
    long double x;
    std::int64_t rounded;
  };
  const Case cases[] = {
      {0.5L, 0},
      {1.5L, 2},
      {2.5L, 2},
      {-0.5L, 0},
      {-1.5L, -2},
      {-2.5L, -2},
      {319.4999999L, 319},
      {-0.4999999L, 0},
      {2147483646.5L, 2147483646},
      {2147483647.25L, 2147483647},
      {-2147483648.4L, -2147483648LL},
      {1e-4000L, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Round(c.x), c.rounded) << static_cast<double>(c.x);
    // A value no case expects, so a RoundInto that leaves its target unwritten fails.
    std::int32_t into = 12345;
    RoundInto(into, c.x);
    EXPECT_EQ(into, c.rounded) << static_cast<double>(c.x);
  }
}

}  // namespace
