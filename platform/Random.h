#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// The runtime's random numbers.
//
// The generator is SplitMix64 (Steele, Lea and Flood, 2014): the state advances
// by 0x9E3779B97F4A7C15 and each output is the state passed through the
// SplitMix64 finaliser. Random(n) maps the upper 32 bits of one output onto
// 0 .. n-1 by Lemire's multiply-and-reject method, so it is exactly uniform and
// gives the same values for the same seed on every machine and build.

class TRandomEngine {
 public:
  virtual ~TRandomEngine() = default;
  virtual void Seed(std::uint64_t seed) = 0;
  // A uniform integer in 0 .. n-1, and 0 for n <= 1; every call advances.
  virtual std::int32_t Random(std::int32_t n) = 0;
};

class SplitMix64Engine : public TRandomEngine {
 public:
  explicit SplitMix64Engine(std::uint64_t seed = 0) : state_(seed) {}
  void Seed(std::uint64_t seed) override { state_ = seed; }
  std::int32_t Random(std::int32_t n) override;
  std::uint64_t Next();

 private:
  std::uint64_t state_;
};

// The current engine and seed source are the calling thread's own: each
// thread starts with a default engine of its own and the clock as its seed
// source, and the scopes below replace them on their thread alone.

// Reseed the current engine from the seed source (by default the clock).
void Randomize();
// A draw from the current engine.
std::int32_t Random(std::int32_t n);

using TSeedSource = std::function<std::uint64_t()>;
// A seed that differs from call to call: the clock's nanoseconds, mixed.
std::uint64_t ClockSeed();

// Replaces the calling thread's engine or seed source for the lifetime of
// the object, then restores the previous one (for reproducible pictures and
// tests). Made and destroyed on the same thread.
class TScopedRandomEngine {
 public:
  explicit TScopedRandomEngine(TRandomEngine& engine);
  ~TScopedRandomEngine();
  TScopedRandomEngine(const TScopedRandomEngine&) = delete;
  TScopedRandomEngine& operator=(const TScopedRandomEngine&) = delete;

 private:
  TRandomEngine* previous_;
};

class TScopedSeedSource {
 public:
  explicit TScopedSeedSource(TSeedSource source);
  ~TScopedSeedSource();
  TScopedSeedSource(const TScopedSeedSource&) = delete;
  TScopedSeedSource& operator=(const TScopedSeedSource&) = delete;

 private:
  TSeedSource previous_;
};
