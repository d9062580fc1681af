#pragma once

#include <cstdint>
#include <vector>

#include "platform/Random.h"

// The default engine, keeping every value it hands out.
class TracingEngine : public TRandomEngine {
 public:
  void Seed(std::uint64_t seed) override { inner_.Seed(seed); }
  std::int32_t Random(std::int32_t n) override;

  const std::vector<std::int32_t>& Values() const { return values_; }

 private:
  SplitMix64Engine inner_;
  std::vector<std::int32_t> values_;
};
