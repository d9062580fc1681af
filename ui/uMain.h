#pragma once

#include "platform/qt/Form.h"
#include "platform/qt/ImageView.h"

// The picture window: the surface every drawing paints on.
class TfrmMain : public TForm {
  Q_OBJECT
 public:
  TfrmMain();

  TImageView* Image;
};

extern TfrmMain* frmMain;
