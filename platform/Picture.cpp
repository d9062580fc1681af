/*
 * Owns at most one bitmap; saving streams its BMP encoding chunk by chunk into a file saver, then
 * commits.
 */
#include "platform/Picture.h"

#include "platform/BmpFile.h"
#include "platform/FileWriter.h"

TBitmap& TPicture::NewBitmap(int width, int height) {
  // Replaces any earlier bitmap and destroys it, so references returned by an earlier call dangle.
  bitmap_ = std::make_unique<TBitmap>(width, height);
  return *bitmap_;
}

void TPicture::SaveToFile(const std::string& fileName) const {
  if (!bitmap_) return;
  TFileSave save(fileName);
  EncodeBmp(*bitmap_, [&](std::span<const std::uint8_t> bytes) { save.Write(bytes); });
  save.Commit();
}
