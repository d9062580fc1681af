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
    frameComes_ = WindowManagerTellsFrames(this);
    Centre(RequestFrameExtents(this));
    // The window manager maps the window once it has framed it.
    windowHandle()->installEventFilter(this);
  }
  TForm::showEvent(event);
}

bool TfrmMatu::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && isVisible())
    PlaceOnceFramed();
  return TForm::eventFilter(watched, event);
}

void TfrmMatu::setVisible(bool visible) {
  TForm::setVisible(visible);
  if (visible) PlaceOnceFramed();
}

void TfrmMatu::moveEvent(QMoveEvent* event) {
  TForm::moveEvent(event);
  if (isVisible()) PlaceOnceFramed();
}

void TfrmMatu::PlaceOnceFramed() {
  if (placed_) return;
  const QSize outer = frameGeometry().size();
  // The window manager has not framed it yet (it may be busy or stopped):
  // the frame is awaited, however late it comes. Hidden before, the window
  // is centred again at its next showing, as Qt's idea of its place is no
  // longer where it was put.
  if (outer == size() && frameComes_) return;
  placed_ = true;
  windowHandle()->removeEventFilter(this);
  // The frame was not told before the mapping, or differs: the place is
  // made again by the outer size.
  if (outer != centredOuter_) Centre(windowHandle()->frameMargins());
}
