#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/RecordingEngine.h"

// Groups the values of a drawing into lines of three ("m k n", one line a
// wedge) and hands each line to the sink as soon as it is complete.
class TraceLines {
 public:
  using TSink = std::function<void(std::string_view line)>;
  explicit TraceLines(TSink sink) : sink_(std::move(sink)) {}
  void operator()(std::int32_t range, std::int32_t value);

 private:
  TSink sink_;
  char line_[3 * 12];  // three 32-bit values, their separators
  std::size_t length_ = 0;
  int values_ = 0;
};

// The recording engine writing its values as trace lines.
class TracingEngine : public TRecordingEngine {
 public:
  explicit TracingEngine(TraceLines::TSink sink) : TRecordingEngine(TraceLines(std::move(sink))) {}
};
