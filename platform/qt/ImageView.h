#pragma once

#include <QWidget>

#include "platform/Image.h"

// An image control on the screen: shows its bitmap 1:1 at its top-left
// corner; where there is no bitmap the parent's background shows through.
class TImageView : public QWidget, public TImage {
  Q_OBJECT
 public:
  TImageView(QWidget* parent, int width, int height);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Called once per painting operation, so it only marks the view dirty.
  void Changed();

  bool updatePending_ = false;
};
