#include "ui/uMatu.h"

#include <QScreen>

#include <algorithm>

#include "platform/qt/WindowFrame.h"

TfrmMatu* frmMatu = nullptr;

TfrmMatu::TfrmMatu()
    : TForm(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
            Qt::WindowStaysOnTopHint) {
  setObjectName("frmMatu");
  setWindowTitle("待ってね");
  setFixedSize(323, 34);
  SetDialogFrame(true);
  SetExposeOnShow(true);

  barView = new TProgressBarView(this, bar);
  barView->setObjectName("bar");
  barView->setGeometry(8, 8, 305, 16);

  Created(false);
}

// The view goes before the state it shows.
TfrmMatu::~TfrmMatu() { delete barView; }

void TfrmMatu::Centre(const QSize& outer, const QPoint& clientOffset) {
  const QScreen* screen = this->screen();
  if (!screen) return;
  centredOuter_ = outer;
  const QRect area = screen->geometry();
  move(QPoint(std::max(area.x() + (area.width() - outer.width()) / 2, 0),
              std::max(area.y() + (area.height() - outer.height()) / 2, 0)) +
       clientOffset);
}

void TfrmMatu::showEvent(QShowEvent* event) {
  // Centred on the screen by the frame the window manager will give it, until
  // a showing has put it there; later showings keep the place.
  if (!placed_) {
    const QMargins frame = RequestFrameExtents(this);
    frameTold_ = !frame.isNull();
    // Qt places a window by its frame once it knows the frame, until then by
    // its client area.
    const bool placedByFrame = frameGeometry().size() != size();
    Centre(size().grownBy(frame), placedByFrame ? QPoint() : QPoint(frame.left(), frame.top()));
  }
  TForm::showEvent(event);
}

void TfrmMatu::setVisible(bool visible) {
  TForm::setVisible(visible);
  if (!visible || placed_) return;
  const QSize outer = frameGeometry().size();
  // Hidden again before the window manager framed it (a drawing too short to
  // wait for the screen): Qt's idea of its place is no longer where it was
  // put, so the next showing centres it again.
  if (outer == size() && frameTold_) return;
  placed_ = true;
  // A window manager that told nothing of the frame before the mapping: the
  // place is made again by the outer size, once it is known.
  if (outer != centredOuter_) Centre(outer, QPoint());
}
