#pragma once

#include "platform/qt/Form.h"
#include "platform/qt/ProgressBarView.h"

// The waiting window: shows how far a drawing has come.
class TfrmMatu : public TForm {
  Q_OBJECT
 public:
  TfrmMatu();

  TProgressBarView* bar;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool placed_ = false;
};

extern TfrmMatu* frmMatu;
