#pragma once

#include <cstdint>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"

// The photo --over paints the rings on: a PNG or a JPEG, read through
// libpng and libjpeg.

// The largest photo read, checked from its header before anything is
// allocated for its pixels: a side of at most kMaxPhotoSide, at most
// kMaxPhotoPixels in all (256 MiB of 32-bit pixels), and a file of at most
// kMaxPhotoFileBytes.
inline constexpr int kMaxPhotoSide = 16384;
inline constexpr std::uint64_t kMaxPhotoPixels = std::uint64_t{1} << 26;
inline constexpr std::uint64_t kMaxPhotoFileBytes = std::uint64_t{1} << 28;

// A photo's size and what decoding it takes, from its header and markers.
struct TPhotoSize {
  int width = 0, height = 0;
  std::uint64_t fileBytes = 0;
  // A PNG's rows as its image data holds them once inflated (a filter byte
  // each); 0 for a JPEG.
  std::uint64_t storedBytes = 0;
  // A JPEG's scans (1 for a baseline one); 0 for a PNG.
  int scans = 0;
};

// A PNG whose inflated rows exceed both kMostPngRatio times its file's bytes
// and kPngRatioFloor is refused before it is inflated: a photo compresses
// some 2 to 20 times, a decompression bomb up to deflate's 1032.
inline constexpr std::uint64_t kMostPngRatio = 100;
inline constexpr std::uint64_t kPngRatioFloor = std::uint64_t{4} << 20;
// A progressive JPEG of more scans is refused before it is decoded: each
// scan is a pass over the photo's coefficients, and a file of many tiny
// scans keeps the decoder busy for long (a photo has about 10).
inline constexpr int kMaxJpegScans = 500;

// A photo file read into memory and recognised by its first bytes.
class TPhotoFile {
 public:
  // Reads name whole ("-": standard input, named so in messages). Raises
  // EPhotoError when it cannot be read, is larger than kMaxPhotoFileBytes,
  // or is neither PNG nor JPEG.
  explicit TPhotoFile(const std::string& name);
  // A photo already read: bytes, under name. Raises as above for bytes of
  // neither kind.
  TPhotoFile(std::string name, std::string bytes);

  const std::string& Name() const { return name_; }
  // Its width and height from its header, and what decoding it takes.
  // Raises EPhotoError for a header the library refuses, a size beyond the
  // bounds above, a PNG beyond kMostPngRatio or a JPEG of more than
  // kMaxJpegScans scans. Reads no pixels.
  TPhotoSize Size() const;
  // Its pixels, 0xFFRRGGBB: a palette, grey levels and 16-bit samples
  // become 8-bit RGB, and alpha is laid over black. Raises EPhotoError for
  // a picture the library refuses or that ends early, with its message.
  TBitmap Pixels() const;

 private:
  void Recognise();

  std::string name_;
  std::string bytes_;
  bool png_ = false;
};

// A photo that cannot be read: "NAME: WHAT.".
class EPhotoError : public Exception {
 public:
  EPhotoError(const std::string& name, const std::string& what)
      : Exception(name + ": " + what + ".") {}
};

// The photo scaled to cover width x height, keeping its proportions, the
// middle of it kept and what lies beyond the picture's sides cut off. Each
// pixel is the average of the photo's pixels whose centres it covers, or
// the nearest one where it covers none (a photo enlarged).
TBitmap CoverPicture(const TBitmap& photo, int width, int height);
