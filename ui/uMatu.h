#pragma once

#include "platform/qt/Form.h"
#include "platform/qt/ProgressBarView.h"

// The waiting window: shows how far a drawing has come.
class TfrmMatu : public TForm {
  Q_OBJECT
 public:
  TfrmMatu();

  TProgressBarView* bar;

  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Centre();

  bool placed_ = false;
  bool firstShown_ = false;
};

extern TfrmMatu* frmMatu;
