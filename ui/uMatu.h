#pragma once

#include "platform/ProgressBar.h"
#include "platform/qt/Form.h"
#include "platform/qt/ProgressBarView.h"

// The waiting window: shows how far a drawing has come.
class TfrmMatu : public TForm {
  Q_OBJECT
 public:
  TfrmMatu();
  ~TfrmMatu() override;

  // The progress the drawing types report to, and its view.
  TProgressBar bar;
  TProgressBarView* barView;

  // Whether the next showings wait until the window is on the screen, so that
  // the bar paints while a drawing keeps the message loop busy. A drawing too
  // short for anyone to watch shows the window without the wait.
  void WaitForScreenOnShow(bool wait) { SetExposeOnShow(wait); }

  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Moves the window so that its frame, of these margins, is centred on the
  // screen.
  void Centre(const QMargins& frame);

  // Makes the place final once the window has its frame, centring it again
  // by its outer size where it was centred by another.
  void PlaceOnceFramed();

  bool placed_ = false;      // the place is final: later showings keep it
  bool frameComes_ = false;  // a window manager will frame the window
  QSize centredOuter_;       // the outer size the place was made for
};

extern TfrmMatu* frmMatu;
