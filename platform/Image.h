#pragma once

#include <functional>
#include <memory>

#include "platform/Canvas.h"
#include "platform/Picture.h"

// The state of an image control: its size and its picture. The first use of
// the canvas gives an empty picture a white bitmap of the control's size;
// every later use paints on that same bitmap.
class TImage {
 public:
  TImage(int width, int height) : width_(width), height_(height) {}

  int Width() const { return width_; }
  int Height() const { return height_; }

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  TCanvas& Canvas();

  // Called after the picture changed (a new bitmap or a painting operation).
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }

  int width_;
  int height_;
  TPicture picture_;
  std::unique_ptr<TCanvas> canvas_;
};
