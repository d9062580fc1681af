#include "platform/qt/ProgressBarView.h"

TProgressBarView::TProgressBarView(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setRange(Min(), Max());
  setValue(Position());
  OnChange = [this] { Changed(); };
}

int TProgressBarView::DrawnLength() const {
  const qint64 span = qint64(maximum()) - minimum();
  if (span <= 0) return 0;
  return static_cast<int>((qint64(value()) - minimum()) * contentsRect().width() / span);
}

void TProgressBarView::Changed() {
  if (minimum() != Min() || maximum() != Max()) setRange(Min(), Max());
  setValue(Position());
  // QProgressBar repaints by itself only in steps of its chunk width.
  if (isVisible() && DrawnLength() != paintedLength_) repaint();
}

void TProgressBarView::paintEvent(QPaintEvent* event) {
  paintedLength_ = DrawnLength();
  ++paints_;
  QProgressBar::paintEvent(event);
}
