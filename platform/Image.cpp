/*
 * Hands out a canvas bound to the picture's current bitmap, making a bitmap of the control's size
 * when there is none.
 */
#include "platform/Image.h"

TCanvas& TImage::Canvas() {
  // The canvas is rebuilt whenever the picture's bitmap was replaced, so painting goes to the
  // bitmap the picture holds now.
  if (!canvas_ || picture_.Bitmap() != &canvas_->Bitmap()) {
    TBitmap* bitmap = picture_.Bitmap();
    if (!bitmap) bitmap = &picture_.NewBitmap(width_, height_);
    canvas_ = std::make_unique<TCanvas>(*bitmap);
    canvas_->OnChange = [this] { Changed(); };
    Changed();
  }
  return *canvas_;
}
