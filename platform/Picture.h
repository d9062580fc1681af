#pragma once

#include <memory>
#include <string>

#include "platform/Bitmap.h"

// A picture holds one graphic, here a bitmap, or nothing.
class TPicture {
 public:
  bool Empty() const { return !bitmap_; }
  // The graphic, or null while the picture is empty.
  TBitmap* Bitmap() { return bitmap_.get(); }
  const TBitmap* Bitmap() const { return bitmap_.get(); }
  // Makes a new white bitmap the picture's graphic.
  TBitmap& NewBitmap(int width, int height);

  // Writes the graphic as a BMP file under the name, keeping what the name
  // is (see WriteFile); an empty picture writes nothing. Raises EFCreateError
  // or EWriteError.
  void SaveToFile(const std::string& fileName) const;

 private:
  std::unique_ptr<TBitmap> bitmap_;
};
