/*
 * Builds the picture window, sized so its 640 by 400 client area exactly holds the image view at
 * its corner.
 */
#include "ui/uMain.h"

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain() {
  setObjectName("frmMain");
  setWindowTitle("SORAMIKA-03");
  SetClientBounds(251, 75, 640, 400);

  Image = new TImageView(this, 640, 400);
  Image->setObjectName("Image");
  Image->setAccessibleName("SORAMIKA-03 picture");
  Image->move(0, 0);

  Created(false);
}
