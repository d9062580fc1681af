#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pictures read back through the formats' own readers (libpng's, giflib's,
// libwebp's), never through the program's encoders: RGB triples, top row
// first.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  friend bool operator==(const RgbPicture&, const RgbPicture&) = default;
};

struct GifAnimation {
  std::vector<RgbPicture> frames;
  std::vector<int> delays;       // hundredths of a second, per frame
  std::vector<int> transparent;  // each frame's transparent index, -1 for none
  std::vector<int> tableSizes;   // entries of each frame's colour table
  bool loopsForever = false;
  std::vector<std::vector<std::uint8_t>> indices;  // each frame's pixels as indices, top row first
};

// A WebP as libwebp's animation reader shows it, stills too.
struct WebpAnimation {
  std::vector<RgbPicture> frames;
  std::vector<std::vector<std::uint8_t>> alpha;  // each frame's alpha, a byte a pixel
  std::vector<int> delays;                       // milliseconds, per frame
  bool animated = false;                         // the file says it is an animation
  int loopCount = -1;                            // 0: forever
  bool lossless = false;                         // its first frame is coded losslessly
};

// Each raises std::runtime_error for bytes that are not such a file.
RgbPicture DecodeBmp(const std::string& bytes);
RgbPicture DecodePng(const std::string& bytes);
GifAnimation DecodeGif(const std::string& bytes);
// The PNG's alpha, one byte a pixel, top row first (255 where it has none).
std::vector<std::uint8_t> DecodePngAlpha(const std::string& bytes);

WebpAnimation DecodeWebp(const std::string& bytes);

// Which kind of file the bytes start like: "BMP", "PNG", "GIF", "SVG" (an
// XML document of an svg element, to its end), "WebP" or "".
std::string KindOf(const std::string& bytes);
