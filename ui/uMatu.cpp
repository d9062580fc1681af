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
  // Centred on the screen the first time, by the frame the window manager
  // will give it; later showings keep the place.
  if (!placed_) {
    placed_ = true;
    const QMargins frame = RequestFrameExtents(this);
    // Qt places a window by its frame once it knows the frame, until then by
    // its client area.
    const bool placedByFrame = frameGeometry().size() != size();
    Centre(size().grownBy(frame), placedByFrame ? QPoint() : QPoint(frame.left(), frame.top()));
  }
  TForm::showEvent(event);
}

void TfrmMatu::setVisible(bool visible) {
  TForm::setVisible(visible);
  // A window manager that told nothing of the frame before the mapping: the
  // first place is made again by the outer size, once it is known.
  if (!visible || firstShown_) return;
  firstShown_ = true;
  if (frameGeometry().size() != centredOuter_) Centre(frameGeometry().size(), QPoint());
}
