/*
 * Formats each value into a pending line and sends the line to the sink after its third value.
 */
#include "app/render/TracingEngine.h"

#include <charconv>

void TraceLines::operator()(std::int32_t, std::int32_t value) {
  length_ = static_cast<std::size_t>(
      std::to_chars(line_ + length_, line_ + sizeof line_, value).ptr - line_);
  // Values 4, -2, 7 are sent as "4 -2 7\n".
  line_[length_++] = ++values_ == 3 ? '\n' : ' ';
  if (values_ == 3) {
    sink_(std::string_view(line_, length_));
    length_ = 0;
    values_ = 0;
  }
}
