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

void TfrmMatu::showEvent(QShowEvent* event) {
  // Centred on the screen the first time; later showings keep the place.
  if (!placed_) {
    placed_ = true;
    if (const QScreen* screen = this->screen()) {
      const QSize outer = frameGeometry().size();
      const QRect area = screen->geometry();
      move(std::max(area.x() + (area.width() - outer.width()) / 2, 0),
           std::max(area.y() + (area.height() - outer.height()) / 2, 0));
    }
  }
  TForm::showEvent(event);
}
