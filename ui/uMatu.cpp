#include "ui/uMatu.h"

#include <QScreen>
#include <QWindow>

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

void TfrmMatu::Centre(const QMargins& frame) {
  const QScreen* screen = this->screen();
  if (!screen) return;
  const QSize outer = size().grownBy(frame);
  centredOuter_ = outer;
  const QRect area = screen->geometry();
  MoveFrameTo(QPoint(std::max(area.x() + (area.width() - outer.width()) / 2, 0),
                     std::max(area.y() + (area.height() - outer.height()) / 2, 0)),
              frame);
}

void TfrmMatu::showEvent(QShowEvent* event) {
  // Centred on the screen by the frame the window manager will give it, until
  // a showing has put it there; later showings keep the place.
  if (!placed_) {
    const QMargins frame = RequestFrameExtents(this);
    frameTold_ = !frame.isNull();
    Centre(frame);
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
  if (outer != centredOuter_) Centre(windowHandle()->frameMargins());
}
