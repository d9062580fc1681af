#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/Random.h"

// The default engine, handing every value it gives out, with the range asked
// for, to a sink as it goes; it keeps nothing itself.
class TRecordingEngine : public TRandomEngine {
 public:
  using TSink = std::function<void(std::int32_t range, std::int32_t value)>;
  explicit TRecordingEngine(TSink sink) : sink_(std::move(sink)) {}

  void Seed(std::uint64_t seed) override { inner_.Seed(seed); }
  std::int32_t Random(std::int32_t n) override {
    const std::int32_t value = inner_.Random(n);
    sink_(n, value);
    return value;
  }

 private:
  SplitMix64Engine inner_;
  TSink sink_;
};
