/*
 * Shows a TImage's bitmap on a Qt widget. Every image change only schedules one repaint, and
 * painting wraps the bitmap's rows in a QImage to draw the exposed rectangle.
 */
#include "platform/qt/ImageView.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

TImageView::TImageView(QWidget* parent, int width, int height)
    : QWidget(parent), TImage(width, height) {
  resize(width, height);
  OnChange = [this] { Changed(); };
}

void TImageView::Changed() {
  // updatePending_ is cleared in paintEvent, so all changes until then fold into a single
  // update().
  if (updatePending_) return;
  updatePending_ = true;
  update();
}

void TImageView::paintEvent(QPaintEvent* event) {
  updatePending_ = false;
  const TBitmap* bitmap = Picture().Bitmap();
  if (!bitmap || bitmap->Width() == 0 || bitmap->Height() == 0) return;
  // The bitmap's 0xFFRRGGBB rows are what Format_RGB32 expects: no copy.
  const QImage view(reinterpret_cast<const uchar*>(bitmap->ScanLine(0)), bitmap->Width(),
                    bitmap->Height(), static_cast<qsizetype>(bitmap->Width()) * 4,
                    QImage::Format_RGB32);
  QPainter painter(this);
  // Only the event's rectangle is drawn, taken from the same point of the image, since the image
  // maps 1:1 onto the widget.
  painter.drawImage(event->rect().topLeft(), view, event->rect());
}
