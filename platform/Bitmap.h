#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Types.h"

// A 32-bit pixel buffer. Each pixel is stored as 0xFFRRGGBB, the layout of a
// 32-bit RGB screen image, so a window can show it without converting.
class TBitmap {
 public:
  // A new bitmap is white.
  TBitmap(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }

  std::uint32_t* ScanLine(int y) { return pixels_.data + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* ScanLine(int y) const {
    return pixels_.data + static_cast<std::size_t>(y) * width_;
  }

  // The colour at (x, y) as a TColor; (x, y) must lie inside.
  TColor Pixel(int x, int y) const;

  static constexpr std::uint32_t ToPixel(TColor c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
  }
  static constexpr TColor ToColor(std::uint32_t p) {
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
  }

 private:
  // The pixels. A large picture's have pages of their own, which the system
  // may back with huge pages: touching them the first time then costs a
  // fault every 2 MiB instead of every 4 KiB. Raises std::bad_alloc.
  struct TPixels {
    explicit TPixels(std::size_t count);
    TPixels(const TPixels& other);
    TPixels(TPixels&& other) noexcept;
    TPixels& operator=(TPixels other) noexcept;
    ~TPixels();
    std::uint32_t* data = nullptr;
    std::size_t count = 0;
    std::size_t mapped = 0;  // the bytes mapped for them, or 0 from the heap
  };

  int width_;
  int height_;
  TPixels pixels_;
};
