#include "platform/BmpFile.h"

namespace {

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  Put16(out, at, v);
  Put16(out, at + 2, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const TBitmap& bitmap) {
  constexpr std::uint32_t kFileHeader = 14;
  constexpr std::uint32_t kInfoHeader = 40;
  constexpr std::uint32_t kPixelsPerMetre = 3780;  // 96 dpi
  const auto width = static_cast<std::uint32_t>(bitmap.Width());
  const auto height = static_cast<std::uint32_t>(bitmap.Height());
  const std::uint32_t stride = (width * 3 + 3) & ~3u;
  const std::uint32_t imageSize = stride * height;
  const std::uint32_t offset = kFileHeader + kInfoHeader;

  std::vector<std::uint8_t> out(offset + imageSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, offset + imageSize);
  Put32(out, 10, offset);
  Put32(out, 14, kInfoHeader);
  Put32(out, 18, width);
  Put32(out, 22, height);
  Put16(out, 26, 1);   // planes
  Put16(out, 28, 24);  // bits per pixel
  Put32(out, 30, 0);   // BI_RGB
  Put32(out, 34, imageSize);
  Put32(out, 38, kPixelsPerMetre);
  Put32(out, 42, kPixelsPerMetre);

  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint32_t* src = bitmap.ScanLine(static_cast<int>(height - 1 - row));
    std::uint8_t* dst = out.data() + offset + static_cast<std::size_t>(row) * stride;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t p = src[x];  // 0xFFRRGGBB
      *dst++ = static_cast<std::uint8_t>(p);
      *dst++ = static_cast<std::uint8_t>(p >> 8);
      *dst++ = static_cast<std::uint8_t>(p >> 16);
    }
  }
  return out;
}
