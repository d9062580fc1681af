// The work estimate against drawings measured to run long.

#include <gtest/gtest.h>

#include <string>

#include "drawing/WarpLimits.h"

namespace {
WarpParameters Parameters(long double a, long double c, long double s) {
  WarpParameters p;
  p.a = a;
  p.b = 0;
  p.c = c;
  p.d = 0;
  p.s = s;
  return p;
}
}  // namespace

// With a negative speed every ring is a bow-tie through the centre, so the
// rings of one wedge overlap; these ran from 15 s to more than a minute.
TEST(WarpWorkTest, NegativeSpeedsThatRunLongAreRefused) {
  for (const WarpParameters& p : {Parameters(100, -99.5L, -1.001L), Parameters(719, -714, -1.00005L),
                                  Parameters(200, -195, -1.0002L), Parameters(3, 3, -1.00007L)}) {
    SCOPED_TRACE(static_cast<double>(p.s));
    try {
      CheckWarpParameters(p);
      ADD_FAILURE() << "accepted";
    } catch (const EParameterError& e) {
      EXPECT_EQ(e.Message().rfind("この設定では描画に時間がかかりすぎます", 0), 0u) << e.Message();
    }
  }
}

// Negative speeds that draw within a few seconds stay allowed.
TEST(WarpWorkTest, NegativeSpeedsThatDrawQuicklyAreAccepted) {
  for (const WarpParameters& p : {Parameters(2, 3, -1.1L), Parameters(3, 3, -1.0003L),
                                  Parameters(20, -15, -1.0004L), Parameters(700, -650, -1.05L)}) {
    SCOPED_TRACE(static_cast<double>(p.s));
    EXPECT_NO_THROW(CheckWarpParameters(p));
  }
}
