#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/Random.h"

TEST(Random, SameSeedSameValuesOnEveryMachine) {
  SplitMix64Engine engine(7);
  std::vector<std::int32_t> values;
  for (int i = 0; i < 8; ++i) values.push_back(engine.Random(1000));
  // Pinned: the picture for a seed must never change between builds.
  EXPECT_EQ(values, (std::vector<std::int32_t>{389, 16, 900, 582, 452, 249, 467, 328}));

  SplitMix64Engine again(7);
  for (const auto v : values) EXPECT_EQ(again.Random(1000), v);
}

TEST(Random, RangesZeroAndOneGiveZeroAndStillAdvance) {
  SplitMix64Engine a(42), b(42);
  EXPECT_EQ(a.Random(0), 0);
  EXPECT_EQ(a.Random(1), 0);
  EXPECT_EQ(a.Random(-5), 0);
  b.Random(2);
  b.Random(2);
  b.Random(2);
  EXPECT_EQ(a.Random(1000000), b.Random(1000000));
}

TEST(Random, UniformOverTheRange) {
  SplitMix64Engine engine(1);
  std::array<int, 5> counts{};
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    const auto v = engine.Random(5);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 5);
    ++counts[v];
  }
  double chi2 = 0;
  for (const int c : counts) chi2 += (c - kDraws / 5.0) * (c - kDraws / 5.0) / (kDraws / 5.0);
  EXPECT_LT(chi2, 18.5);  // p = 0.001 for 4 degrees of freedom
  EXPECT_EQ(engine.Random(INT32_MAX) >= 0, true);
}

TEST(Random, RandomizeUsesTheSeedSourceAndScopesRestore) {
  SplitMix64Engine mine;
  {
    TScopedRandomEngine useMine(mine);
    TScopedSeedSource fixed([] { return 99; });
    Randomize();
    const auto first = Random(1 << 30);
    Randomize();
    EXPECT_EQ(Random(1 << 30), first);
  }
  SplitMix64Engine reference(99);
  mine.Seed(99);
  EXPECT_EQ(mine.Random(1 << 30), reference.Random(1 << 30));
}

// Threads drawing at once, each with a seed source of its own, each get the
// values of their own seed; a scope on one thread leaves the others' alone.
TEST(Random, EachThreadDrawsFromItsOwnEngineAndSeedSource) {
  constexpr int kThreads = 6, kDraws = 20000;
  const auto drawn = [](std::uint64_t seed) {
    const TScopedSeedSource source([seed] { return seed; });
    Randomize();
    std::vector<std::int32_t> values;
    for (int i = 0; i < kDraws; ++i) values.push_back(Random(1000));
    return values;
  };
  std::vector<std::vector<std::int32_t>> alone;
  for (int t = 0; t < kThreads; ++t) alone.push_back(drawn(100 + t));

  const TScopedSeedSource outer([] { return 5; });
  std::vector<std::vector<std::int32_t>> together(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { together[t] = drawn(100 + t); });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(together[t] == alone[t]) << t;
  // The other threads' scopes never reached this one's.
  Randomize();
  EXPECT_EQ(Random(1 << 30), SplitMix64Engine(5).Random(1 << 30));
}
