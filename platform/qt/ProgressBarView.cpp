#include "platform/qt/ProgressBarView.h"

#include <QWindow>

TProgressBarView::TProgressBarView(QWidget* parent, TProgressBar& state)
    : QProgressBar(parent), state_(state) {
  setTextVisible(false);
  setRange(state_.Min(), state_.Max());
  setValue(state_.Position());
  state_.OnChange = [this] { Changed(); };
}

TProgressBarView::~TProgressBarView() { state_.OnChange = nullptr; }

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
  if (minimum() != state_.Min() || maximum() != state_.Max()) setRange(state_.Min(), state_.Max());
  // Off the screen nothing is painted: the value follows at the next showing.
  if (!OnScreen()) return;
  setValue(state_.Position());
  // QProgressBar repaints by itself only in steps of its chunk width.
  if (DrawnLength() != paintedLength_) repaint();
}

void TProgressBarView::showEvent(QShowEvent* event) {
  setValue(state_.Position());
  QProgressBar::showEvent(event);
}

void TProgressBarView::paintEvent(QPaintEvent* event) {
  paintedLength_ = DrawnLength();
  ++paints_;
  QProgressBar::paintEvent(event);
}
