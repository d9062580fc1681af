/*
 * Builds a 24-bit BMP from a TBitmap. Headers packs the 54 header bytes little-endian with Put16
 * and Put32. EncodeBmp sends them to the sink first, then fills one reused buffer with rows,
 * bottom row first, and passes each filled buffer to the sink. The vector overload collects those
 * sink calls into one block whose size it reserves in advance.
 */
#include "platform/BmpFile.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint32_t kFileHeader = 14;
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kHeaders = kFileHeader + kInfoHeader;
constexpr std::size_t kChunk = 64 * 1024;  // bytes of rows a sink call holds at most

// Little-endian: the low byte goes first, as every BMP header field is stored.
void Put16(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* out, std::uint32_t v) {
  Put16(out, v);
  Put16(out + 2, v >> 16);
}

std::array<std::uint8_t, kHeaders> Headers(std::uint32_t width, std::uint32_t height,
                                           std::uint32_t imageSize) {
  constexpr std::uint32_t kPixelsPerMetre = 3780;  // 96 dpi
  std::array<std::uint8_t, kHeaders> out{};
  out[0] = 'B';
  out[1] = 'M';
  Put32(&out[2], kHeaders + imageSize);
  Put32(&out[10], kHeaders);
  Put32(&out[14], kInfoHeader);
  Put32(&out[18], width);
  Put32(&out[22], height);
  Put16(&out[26], 1);   // planes
  Put16(&out[28], 24);  // bits per pixel
  Put32(&out[30], 0);   // BI_RGB
  Put32(&out[34], imageSize);
  Put32(&out[38], kPixelsPerMetre);
  Put32(&out[42], kPixelsPerMetre);
  return out;
}

}  // namespace

void EncodeBmp(const TBitmap& bitmap, const TByteSink& sink) {
  const auto width = static_cast<std::uint32_t>(bitmap.Width());
  const auto height = static_cast<std::uint32_t>(bitmap.Height());
  // Each row of 3-byte pixels is rounded up to 4 bytes, e.g. width 5 gives 15, so 16.
  const std::uint32_t stride = (width * 3 + 3) & ~3u;
  const auto headers = Headers(width, height, stride * height);
  sink(headers);
  // An empty bitmap ends after the headers; this also keeps stride from being divided by zero
  // below.
  if (stride == 0 || height == 0) return;

  // E.g. width 1000: stride 3000, so 65536 / 3000 = 21 rows a call; a row over 64 KiB still goes
  // alone.
  const std::uint32_t rowsPerChunk =
      std::clamp<std::uint32_t>(static_cast<std::uint32_t>(kChunk / stride), 1, height);
  // Filled with zeros once; later rows never write the padding bytes, so they stay 0 in every
  // reuse.
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(rowsPerChunk) * stride, 0);
  for (std::uint32_t row = 0; row < height;) {
    const std::uint32_t rows = std::min(rowsPerChunk, height - row);
    std::uint8_t* dst = chunk.data();
    for (std::uint32_t i = 0; i < rows; ++i, ++row) {
      // The file's first row is the bitmap's bottom scan line.
      const std::uint32_t* src = bitmap.ScanLine(static_cast<int>(height - 1 - row));
      std::uint8_t* at = dst + static_cast<std::size_t>(i) * stride;
      for (std::uint32_t x = 0; x < width; ++x) {
        // Written as B, G, R, the BMP's byte order.
        const std::uint32_t p = src[x];  // 0xFFRRGGBB
        *at++ = static_cast<std::uint8_t>(p);
        *at++ = static_cast<std::uint8_t>(p >> 8);
        *at++ = static_cast<std::uint8_t>(p >> 16);
      }  // the padding bytes stay 0
    }
    sink({chunk.data(), static_cast<std::size_t>(rows) * stride});
  }
}

std::vector<std::uint8_t> EncodeBmp(const TBitmap& bitmap) {
  std::vector<std::uint8_t> out;
  const auto stride = (static_cast<std::size_t>(bitmap.Width()) * 3 + 3) & ~std::size_t{3};
  out.reserve(kHeaders + stride * static_cast<std::size_t>(bitmap.Height()));
  EncodeBmp(bitmap, [&](std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
  });
  return out;
}
