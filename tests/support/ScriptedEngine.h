#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/Random.h"

// Hands out a fixed list of values in order, whatever the range asked for.
class ScriptedEngine : public TRandomEngine {
 public:
  explicit ScriptedEngine(std::vector<std::int32_t> values) : values_(std::move(values)) {}
  void Seed(std::uint64_t) override {}
  std::int32_t Random(std::int32_t) override {
    if (next_ >= values_.size()) throw std::logic_error("script exhausted");
    return values_[next_++];
  }
  std::size_t Used() const { return next_; }

 private:
  std::vector<std::int32_t> values_;
  std::size_t next_ = 0;
};

// Keeps every value the default engine hands out, with the range asked for.
class RecordingEngine : public TRandomEngine {
 public:
  struct Draw {
    std::int32_t range;
    std::int32_t value;
  };
  void Seed(std::uint64_t seed) override { inner_.Seed(seed); }
  std::int32_t Random(std::int32_t n) override {
    const std::int32_t v = inner_.Random(n);
    draws.push_back({n, v});
    return v;
  }
  std::vector<Draw> draws;

 private:
  SplitMix64Engine inner_;
};
