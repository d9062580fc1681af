#pragma once

#include "platform/qt/Form.h"
#include "platform/qt/ProgressBarView.h"

// The waiting window: shows how far a drawing has come.
class TfrmMatu : public TForm {
  Q_OBJECT
 public:
  TfrmMatu();

  TProgressBarView* bar;

  // Whether the next showings wait until the window is on the screen, so that
  // the bar paints while a drawing keeps the message loop busy. A drawing too
  // short for anyone to watch shows the window without the wait.
  void WaitForScreenOnShow(bool wait) { SetExposeOnShow(wait); }

  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Centre();

  bool placed_ = false;
  bool firstShown_ = false;
};

extern TfrmMatu* frmMatu;
