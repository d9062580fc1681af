#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/Random.h"

// The default engine, handing each line of three values it gave out ("m k n",
// one line a wedge) to the sink as soon as it is complete; it keeps nothing
// else.
class TracingEngine : public TRandomEngine {
 public:
  using TSink = std::function<void(std::string_view line)>;
  explicit TracingEngine(TSink sink) : sink_(std::move(sink)) {}

  void Seed(std::uint64_t seed) override { inner_.Seed(seed); }
  std::int32_t Random(std::int32_t n) override;

 private:
  SplitMix64Engine inner_;
  TSink sink_;
  char line_[3 * 12];  // three 32-bit values, their separators
  std::size_t length_ = 0;
  int values_ = 0;
};
