#include "platform/qt/ProgressBarView.h"

#include <QWindow>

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

bool TProgressBarView::OnScreen() const {
  const QWindow* handle = window()->windowHandle();
  return isVisible() && handle && handle->isExposed();
}

void TProgressBarView::Changed() {
  if (minimum() != Min() || maximum() != Max()) setRange(Min(), Max());
  // Off the screen nothing is painted: the value follows at the next showing.
  if (!OnScreen()) return;
  setValue(Position());
  // QProgressBar repaints by itself only in steps of its chunk width.
  if (DrawnLength() != paintedLength_) repaint();
}

void TProgressBarView::showEvent(QShowEvent* event) {
  setValue(Position());
  QProgressBar::showEvent(event);
}

void TProgressBarView::paintEvent(QPaintEvent* event) {
  paintedLength_ = DrawnLength();
  ++paints_;
  QProgressBar::paintEvent(event);
}
