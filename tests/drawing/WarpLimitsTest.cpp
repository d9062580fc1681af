#include <gtest/gtest.h>

#include <chrono>

#include "drawing/DWarp.h"
#include "drawing/WarpLimits.h"

namespace {

WarpParameters Params(long double a, std::int32_t b, long double c, std::int32_t d, long double s) {
  return {a, b, c, d, s};
}

}  // namespace

TEST(WarpLimits, RefusesValuesTheDrawingCannotFinish) {
  struct Case {
    WarpParameters p;
    const char* mentions;
  };
  const Case cases[] = {
      {Params(0, 2, 0, 3, 1.1L), "の和は 0 より大きく"},
      {Params(2, 2, -2, 3, 1.1L), "の和は 0 より大きく"},
      {Params(2, -1, 3, 3, 1.1L), "i:線の太さ(rnd) は 0 以上"},
      {Params(2, 2, 3, -3, 1.1L), "i:隙間の太さ(rnd) は 0 以上"},
      {Params(2, 2, 3, 3, 1), "f:ワープ速度 は 1 より大きいか -1 より小さく"},
      {Params(2, 2, 3, 3, -1), "f:ワープ速度"},
      {Params(2, 2, 3, 3, 0.5L), "f:ワープ速度"},
      {Params(2, 2, 3, 3, 1.0000001L), "時間がかかりすぎます"},
      {Params(0.0001L, 0, 0.0001L, 0, 1.1L), "時間がかかりすぎます"},
      {Params(1e305L, 2, 3, 3, 1.1L), "f:線の太さ(min) は -1e300 から 1e300"},
      {Params(2, 2, -1e305L, 3, 1.1L), "f:隙間の太さ(min) は -1e300 から 1e300"},
      {Params(2, 2, 3, 3, 1e9L), "f:ワープ速度 の絶対値が大きすぎます"},
      {Params(2, 2, 3, 3, -30000), "f:ワープ速度 の絶対値が大きすぎます"},
      {Params(2, 2, 3, 3, 1e4000L), "f:ワープ速度 の絶対値が大きすぎます"},
  };
  for (const Case& c : cases) {
    try {
      CheckWarpParameters(c.p);
      ADD_FAILURE() << "accepted a=" << static_cast<double>(c.p.a)
                    << " s=" << static_cast<double>(c.p.s);
    } catch (const EParameterError& e) {
      EXPECT_NE(e.Message().find(c.mentions), std::string::npos) << e.Message();
    }
  }
}

TEST(WarpLimits, AcceptsWhatFinishesInTime) {
  for (const WarpParameters& p :
       {Params(2, 2, 3, 3, 1.1L), Params(2, 0, 3, 0, -1.1L), Params(2.5L, 1, 3, 1, 40),
        Params(1440, 2, 3, 3, 1.1L), Params(100, 2, -99, 3, 1.1L), Params(2, 2, 3, 3, 1.01L),
        Params(-2, 2, 7, 3, 1.1L), Params(2, 2147483647, 3, 2147483647, 1.1L),
        Params(2, 2, 3, 3, 7e8L), Params(2, 2, 3, 3, -2000)}) {
    EXPECT_NO_THROW(CheckWarpParameters(p))
        << static_cast<double>(p.a) << " " << static_cast<double>(p.s);
  }
}

TEST(WarpLimits, EstimateBoundsTheDefaultDrawing) {
  const WarpWork w = EstimateWarpWork(Params(2, 2, 3, 3, 1.1L));
  EXPECT_EQ(w.ringsPerWedge, 54);
  EXPECT_GE(w.wedges, 289);  // steps of at least 5 units
  EXPECT_GT(w.maxRadius, 500);
  EXPECT_LT(w.maxRadius, 520);
}

// Each refusal names the rows it is about, in the words of the message.
TEST(WarpLimits, MessagesNameTheirRows) {
  struct Case {
    WarpParameters p;
    const char* message;
  };
  const Case cases[] = {
      {Params(2, -1, 3, 3, 1.1L), "i:線の太さ(rnd) は 0 以上にしてください"},
      {Params(2, 2, 3, -1, 1.1L), "i:隙間の太さ(rnd) は 0 以上にしてください"},
      {Params(-2e300L, 2, 3, 3, 1.1L), "f:線の太さ(min) は -1e300 から 1e300 までにしてください"},
      {Params(2, 2, 2e300L, 3, 1.1L), "f:隙間の太さ(min) は -1e300 から 1e300 までにしてください"},
      {Params(2, 2, -2, 3, 1.1L),
       "f:線の太さ(min) と f:隙間の太さ(min) の和は 0 より大きくしてください"},
      {Params(2, 2, 3, 3, -0.5L), "f:ワープ速度 は 1 より大きいか -1 より小さくしてください"},
      {Params(0.001L, 0, 0.001L, 0, 1000),
       "この設定では描画に時間がかかりすぎます（f:線の太さ(min) と f:隙間の太さ(min) "
       "の和か、f:ワープ速度 の絶対値を大きくしてください）"},
      {Params(2, 2, 3, 3, 1e9L),
       "f:ワープ速度 の絶対値が大きすぎます（リングが座標の範囲を超えます）"},
  };
  for (const Case& c : cases) {
    try {
      CheckWarpParameters(c.p);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const EParameterError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// The outermost ring's corners must round into 32 bits on the picture's
// wider side: 320 + 3s for one ring of a large speed, 320 + 3s^2 for the two
// of a large negative one (the second lands on the far side). Each pair is
// the last speed accepted and the first refused, apart by less than the
// difference between the two half-sizes.
TEST(WarpLimits, CoordinateLimitLiesOnTheWiderHalfOfThePicture) {
  struct Case {
    long double speed;
    bool accepted;
  };
  for (const Case c : {Case{715827775, true}, Case{715827776, false}, Case{-26754.9575L, true},
                       Case{-26754.9584L, false}}) {
    SCOPED_TRACE(static_cast<double>(c.speed));
    const WarpParameters p = Params(2, 2, 3, 3, c.speed);
    const long double outermost = EstimateWarpWork(p).maxRadius;
    EXPECT_EQ(c.accepted, WarpWidth / 2 + outermost < 2147483647.0L);  // the cases are where meant
    EXPECT_LT(WarpHeight / 2 + outermost, 2147483647.0L);
    if (c.accepted) {
      EXPECT_NO_THROW(CheckWarpParameters(p));
    } else {
      EXPECT_THROW(CheckWarpParameters(p), EParameterError);
    }
  }
}

// Beyond 4 MiB the picture no longer stays in the caches and the same work
// costs more: thin bow-ties at speed -1000 (a = c, b = d = 0) are accepted
// and refused at steps growing with the size. Each pair is the last step
// accepted and the first refused; thin spokes whose PNG took 19 s at
// 16384 x 16384 are refused there and drawn at 640 x 400.
TEST(WarpLimits, WorkBoundByPictureSize) {
  struct Case {
    int width, height;
    long double lastAccepted, firstRefused, speed;
  };
  for (const Case c : {Case{4096, 4096, 0.10449927431147796L, 0.10449927431005687L, -1000},
                       Case{16384, 16384, 3.913043478261021L, 3.9130434782596L, -1000},
                       Case{16384, 16384, 0.5572755417965418L, 0.5572755417951207L, 167}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                 std::to_string(static_cast<double>(c.speed)));
    const auto at = [&](long double step) { return Params(step, 0, step, 0, c.speed); };
    EXPECT_NO_THROW(CheckWarpParameters(at(c.lastAccepted), c.width, c.height));
    EXPECT_THROW(CheckWarpParameters(at(c.firstRefused), c.width, c.height), EParameterError);
  }
  const WarpParameters spokes = Params(0.05573186779245799L, 0, 0.05573186779245799L, 0, 167);
  EXPECT_NO_THROW(CheckWarpParameters(spokes));
  EXPECT_THROW(CheckWarpParameters(spokes, 16384, 16384), EParameterError);
  EXPECT_NO_THROW(CheckWarpParameters(Params(2, 2, 3, 3, 1.1L), 16384, 16384));
}
