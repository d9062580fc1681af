#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/Random.h"
#include "platform/RecordingEngine.h"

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

// Every value the default engine hands out while it is in use, with the
// range asked for.
struct RecordedDraws {
  RecordedDraws() = default;
  RecordedDraws(const RecordedDraws&) = delete;  // the engine's sink points here
  RecordedDraws& operator=(const RecordedDraws&) = delete;

  struct Draw {
    std::int32_t range;
    std::int32_t value;
  };
  std::vector<Draw> draws;
  TRecordingEngine engine{[this](std::int32_t n, std::int32_t v) { draws.push_back({n, v}); }};
};
