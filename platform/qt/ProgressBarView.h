#pragma once

#include <QProgressBar>

#include "platform/ProgressBar.h"

// A progress bar on the screen. A change of position repaints at once, but
// only when the drawn length of the bar changes; while its window is not on
// the screen, the shown value waits for the next showing.
class TProgressBarView : public QProgressBar, public TProgressBar {
  Q_OBJECT
 public:
  explicit TProgressBarView(QWidget* parent);

  int Paints() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Changed();
  bool OnScreen() const;
  int DrawnLength() const;

  int paintedLength_ = -1;
  int paints_ = 0;
};
