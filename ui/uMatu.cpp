#include "ui/uMatu.h"

#include <QScreen>

#include <algorithm>

TfrmMatu* frmMatu = nullptr;

TfrmMatu::TfrmMatu()
    : TForm(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
            Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmMatu");
  setWindowTitle("待ってね");
  setFixedSize(323, 34);
  SetDialogFrame(true);
  SetExposeOnShow(true);

  bar = new TProgressBarView(this);
  bar->setObjectName("bar");
  bar->setGeometry(8, 8, 305, 16);

  Created(false);
}

void TfrmMatu::Centre() {
  const QScreen* screen = this->screen();
  if (!screen) return;
  const QSize outer = frameGeometry().size();
  const QRect area = screen->geometry();
  move(std::max(area.x() + (area.width() - outer.width()) / 2, 0),
       std::max(area.y() + (area.height() - outer.height()) / 2, 0));
}

void TfrmMatu::showEvent(QShowEvent* event) {
  // Centred on the screen the first time; later showings keep the place.
  if (!placed_) {
    placed_ = true;
    Centre();
  }
  TForm::showEvent(event);
}

void TfrmMatu::setVisible(bool visible) {
  TForm::setVisible(visible);
  // The window manager's frame is known only once the window is on the
  // screen: the first place is made again by the outer size.
  if (!visible || firstShown_) return;
  firstShown_ = true;
  if (frameGeometry().size() != size()) Centre();
}
