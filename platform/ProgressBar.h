#pragma once

#include <functional>

// The state of a progress bar: a range and a position kept inside it.
class TProgressBar {
 public:
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }

  // Setting a bound moves the other one and the position along when needed.
  void SetMin(int value);
  void SetMax(int value);
  // Clamped to Min .. Max.
  void SetPosition(int value);

  // Called whenever range or position changes, when set.
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }

  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
};
