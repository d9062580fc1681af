/*
 * Keeps min <= position <= max across every setter and fires OnChange once for each call that
 * changes something.
 */
#include "platform/ProgressBar.h"

#include <algorithm>

void TProgressBar::SetMin(int value) {
  if (value == min_) return;
  min_ = value;
  // For example, with min 0, max 100 and position 50, SetMin(120) makes max 120 and position 120.
  max_ = std::max(max_, min_);
  position_ = std::clamp(position_, min_, max_);
  Changed();
}

void TProgressBar::SetMax(int value) {
  if (value == max_) return;
  max_ = value;
  min_ = std::min(min_, max_);
  position_ = std::clamp(position_, min_, max_);
  Changed();
}

void TProgressBar::SetPosition(int value) {
  value = std::clamp(value, min_, max_);
  if (value == position_) return;
  position_ = value;
  Changed();
}
