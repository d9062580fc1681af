/*
 * Gives each thread its own random draws. Random and Randomize go to the thread's scoped engine
 * when one is set, else to a thread-local default SplitMix64Engine. The scope objects swap the
 * engine pointer or seed source and put the previous one back on destruction, so nested scopes
 * must end in reverse order.
 */
#include "platform/Random.h"

#include <chrono>
#include <utility>

namespace {

std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Each thread draws from its own engine and seed source, so that pictures
// drawn on several threads at once each get the values of their own seed.
SplitMix64Engine& DefaultEngine() {
  static thread_local SplitMix64Engine engine;
  return engine;
}

thread_local TRandomEngine* g_engine = nullptr;
thread_local TSeedSource g_seedSource;

TRandomEngine& CurrentEngine() { return g_engine ? *g_engine : DefaultEngine(); }

}  // namespace

std::uint64_t SplitMix64Engine::Next() {
  state_ += 0x9E3779B97F4A7C15ull;
  return Mix(state_);
}

std::int32_t SplitMix64Engine::Random(std::int32_t n) {
  const auto draw = [this] { return static_cast<std::uint32_t>(Next() >> 32); };
  const std::uint32_t x = draw();
  // The draw comes before the n <= 1 check, so even those calls advance the engine.
  if (n <= 1) return 0;
  const auto range = static_cast<std::uint32_t>(n);
  std::uint64_t m = std::uint64_t{x} * range;
  auto low = static_cast<std::uint32_t>(m);
  if (low < range) {
    // This is 2^32 mod range, and products whose low half falls below it are redrawn so that every
    // result is equally likely; for example, n = 3 gives threshold 1, so only low == 0 is
    // rejected.
    const std::uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      m = std::uint64_t{draw()} * range;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<std::int32_t>(m >> 32);
}

std::uint64_t ClockSeed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return Mix(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

// With no scoped seed source, the thread's std::function is empty, so the mixed clock is used.
void Randomize() { CurrentEngine().Seed(g_seedSource ? g_seedSource() : ClockSeed()); }

std::int32_t Random(std::int32_t n) { return CurrentEngine().Random(n); }

TScopedRandomEngine::TScopedRandomEngine(TRandomEngine& engine) : previous_(g_engine) {
  g_engine = &engine;
}
TScopedRandomEngine::~TScopedRandomEngine() { g_engine = previous_; }

TScopedSeedSource::TScopedSeedSource(TSeedSource source) : previous_(std::move(g_seedSource)) {
  g_seedSource = std::move(source);
}
TScopedSeedSource::~TScopedSeedSource() { g_seedSource = std::move(previous_); }
