#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/render/GifEncoder.h"
#include "app/render/PngEncoder.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "tests/app/IndexedPictures.h"
#include "tests/app/PictureDecoders.h"

namespace {

using namespace indexed_pictures;

struct PaletteCase {
  std::string name;
  std::vector<TColor> palette;
  int tableSize;  // the GIF's colour table: a power of two, at least 2
};

// The sizes on both sides of the tables' powers of two, and the blues, which
// differ in their blue byte alone.
std::vector<PaletteCase> Palettes() {
  return {
      {"1 colour", {0x336699}, 2},
      {"2 colours", {0x000000, 0xFFFFFF}, 2},
      {"3 colours", {0x0000FF, 0x00FF00, 0x808080}, 4},
      {"32 colours", Ramp(32, 0x000010, 0x000008), 32},
      {"33 colours", Ramp(33, 0x000010, 0x000008), 64},
      {"48 blues", Ramp(48, 0x200000, 0x040000), 64},
      {"256 colours", Ramp(256, 0x010203, 0x9E3779), 256},
  };
}

std::string Png(const TBitmap& bitmap, const std::vector<TColor>& palette) {
  std::string bytes;
  EncodePng(bitmap, palette,
            [&](std::span<const std::uint8_t> b) { bytes.append(b.begin(), b.end()); });
  return bytes;
}

std::string Gif(const TBitmap& bitmap, const std::vector<std::vector<TColor>>& palettes) {
  std::string bytes;
  EncodeGifLoop(bitmap, palettes, 7,
                [&](std::span<const std::uint8_t> b) { bytes.append(b.begin(), b.end()); });
  return bytes;
}

// The entries of the PNG's PLTE chunk.
std::size_t PngPaletteEntries(const std::string& png) {
  const std::size_t at = png.find("PLTE");
  if (at == std::string::npos || at < 4) return 0;
  std::size_t length = 0;
  for (std::size_t i = at - 4; i < at; ++i)
    length = length << 8 | static_cast<std::uint8_t>(png[i]);
  return length / 3;
}

// The filter byte before each row of the PNG's image data (8-bit indices:
// a row is a filter byte and width bytes), inflated from its IDAT chunks.
std::vector<int> PngRowFilters(const std::string& png) {
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = at; i < at + 4; ++i) v = v << 8 | static_cast<std::uint8_t>(png[i]);
    return v;
  };
  std::uint32_t width = 0, height = 0;
  std::string data;
  for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + u32(at)) {
    const std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      width = u32(at + 8);
      height = u32(at + 12);
    }
    if (type == "IDAT") data += png.substr(at + 8, u32(at));
  }
  std::vector<Bytef> rows(static_cast<std::size_t>(width + 1) * height + 1);
  uLongf size = rows.size();
  if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(data.data()), data.size()) !=
          Z_OK ||
      size != rows.size() - 1)
    throw std::runtime_error("the image data is not height rows of width + 1 bytes");
  std::vector<int> filters;
  for (std::uint32_t y = 0; y < height; ++y) filters.push_back(rows[y * (width + 1)]);
  return filters;
}

}  // namespace

TEST(PaletteEncoders, APngReadsBackAsThePixelsWithExactlyThePalettesEntries) {
  for (const PaletteCase& c : Palettes()) {
    SCOPED_TRACE(c.name);
    const std::string png = Png(Painted(c.palette), c.palette);
    EXPECT_EQ(DecodePng(png), Shown(c.palette, c.palette.size()));
    EXPECT_EQ(PngPaletteEntries(png), c.palette.size());
  }
}

// Index rows compress best unfiltered: every row's filter byte is 0 (none),
// where the library would otherwise choose among the filters row by row.
TEST(PaletteEncoders, EveryPngRowIsUnfiltered) {
  for (const PaletteCase& c : Palettes()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PngRowFilters(Png(Painted(c.palette), c.palette)), std::vector<int>(kHeight, 0));
  }
}

// Frame 0 shows the pixels; frame 1 the same indices through the palette
// turned by one, so colour i shows as colour i + 1.
TEST(PaletteEncoders, EachGifFrameShowsTheIndicesThroughItsOwnTable) {
  for (const PaletteCase& c : Palettes()) {
    SCOPED_TRACE(c.name);
    std::vector<TColor> turned(c.palette.begin() + 1, c.palette.end());
    turned.push_back(c.palette.front());
    const GifAnimation gif = DecodeGif(Gif(Painted(c.palette), {c.palette, turned}));
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0], Shown(c.palette, c.palette.size()));
    EXPECT_EQ(gif.frames[1], Shown(turned, c.palette.size()));
    EXPECT_EQ(gif.tableSizes, (std::vector<int>{c.tableSize, c.tableSize}));
    EXPECT_EQ(gif.delays, (std::vector<int>{7, 7}));
    EXPECT_TRUE(gif.loopsForever);
  }
}

// Black is a colour like any other: no frame's graphic control extension
// sets the transparency flag, whether black stands first, last or nowhere.
TEST(PaletteEncoders, NoGifFrameHasATransparentColour) {
  std::vector<PaletteCase> cases = Palettes();
  cases.push_back({"black last", {0xFFFFFF, 0x808080, 0x000000}, 4});
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const GifAnimation gif = DecodeGif(Gif(Painted(c.palette), {c.palette, c.palette, c.palette}));
    EXPECT_EQ(gif.transparent, (std::vector<int>{-1, -1, -1}));
  }
}

TEST(PaletteEncoders, ASingleGifFrameDoesNotLoop) {
  const std::vector<TColor> palette = {0x0000FF, 0x00FF00, 0x808080};
  const GifAnimation gif = DecodeGif(Gif(Painted(palette), {palette}));
  ASSERT_EQ(gif.frames.size(), 1u);
  EXPECT_EQ(gif.frames[0], Shown(palette, palette.size()));
  EXPECT_FALSE(gif.loopsForever);
}

// One pixel whose blue byte alone is one off a palette colour, in the first
// or the last place of the picture.
TEST(PaletteEncoders, APixelOutsideThePaletteIsRefused) {
  const std::vector<TColor> palette = Ramp(48, 0x200000, 0x040000);
  for (const bool last : {false, true}) {
    SCOPED_TRACE(last);
    TBitmap bitmap = Painted(palette);
    std::uint32_t& pixel = last ? bitmap.ScanLine(kHeight - 1)[kWidth - 1] : bitmap.ScanLine(0)[0];
    pixel += 0x000001;  // 0xFFRRGGBB: the blue byte; the ramp has steps of 4
    EXPECT_THROW(Png(bitmap, palette), Exception);
    EXPECT_THROW(Gif(bitmap, {palette, palette}), Exception);
  }
}

TEST(PaletteEncoders, PaletteSizesTheFormatsCannotHoldAreRefused) {
  const std::vector<TColor> most = Ramp(256, 0, 1);
  const std::vector<TColor> tooMany = Ramp(257, 0, 1);
  const TBitmap bitmap = Painted({0});
  EXPECT_THROW(Png(bitmap, {}), Exception);
  EXPECT_NO_THROW(Png(bitmap, most));
  EXPECT_THROW(Png(bitmap, tooMany), Exception);
  EXPECT_THROW(Gif(bitmap, {}), Exception);
  EXPECT_THROW(Gif(bitmap, {{}}), Exception);
  EXPECT_NO_THROW(Gif(bitmap, {most}));
  EXPECT_THROW(Gif(bitmap, {tooMany}), Exception);
  // The later frames carry the first frame's blocks, so their tables match it.
  EXPECT_THROW(Gif(bitmap, {{0, 1, 2}, {0, 1}}), Exception);
  EXPECT_THROW(Gif(bitmap, {{0, 1}, {0, 1, 2, 3}}), Exception);
}

namespace {

// The palette reversed: what a file shows where the pixels are indexed by
// the palette but shown in other colours of the same indices.
std::vector<TColor> Reversed(const std::vector<TColor>& palette) {
  return {palette.rbegin(), palette.rend()};
}

std::string ShownPng(const TBitmap& bitmap, const std::vector<TColor>& palette,
                     const std::vector<TColor>& shown, std::optional<int> transparent) {
  std::string bytes;
  EncodePng(bitmap, palette, shown, transparent,
            [&](std::span<const std::uint8_t> b) { bytes.append(b.begin(), b.end()); });
  return bytes;
}

std::string ShownGif(const TBitmap& bitmap, const std::vector<TColor>& palette,
                     const std::vector<std::vector<TColor>>& frames,
                     std::optional<int> transparent) {
  std::string bytes;
  EncodeGifLoop(bitmap, palette, frames, 7, transparent,
                [&](std::span<const std::uint8_t> b) { bytes.append(b.begin(), b.end()); });
  return bytes;
}

// Where the picture has index t: 0 there, 255 elsewhere.
std::vector<std::uint8_t> AlphaWhereIndex(int t, std::size_t n) {
  std::vector<std::uint8_t> alpha;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) alpha.push_back(IndexAt(x, y, n) == t ? 0 : 255);
  return alpha;
}

std::vector<std::uint8_t> Indices(std::size_t n) {
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) indices.push_back(static_cast<std::uint8_t>(IndexAt(x, y, n)));
  return indices;
}

}  // namespace

// The pixels are indexed by one palette and shown in another: each index
// reads back in the shown palette's colour, the PLTE holds the shown one.
TEST(PaletteEncoders, TheShownPaletteColoursEachIndex) {
  for (const PaletteCase& c : Palettes()) {
    SCOPED_TRACE(c.name);
    const TBitmap bitmap = Painted(c.palette);
    const std::vector<TColor> shown = Reversed(c.palette);
    EXPECT_EQ(DecodePng(ShownPng(bitmap, c.palette, shown, std::nullopt)),
              Shown(shown, c.palette.size()));
    std::vector<TColor> turned(shown.begin() + 1, shown.end());
    turned.push_back(shown.front());
    const GifAnimation gif = DecodeGif(ShownGif(bitmap, c.palette, {shown, turned}, std::nullopt));
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0], Shown(shown, c.palette.size()));
    EXPECT_EQ(gif.frames[1], Shown(turned, c.palette.size()));
    EXPECT_EQ(gif.transparent, (std::vector<int>{-1, -1}));
  }
}

// The transparent index, first, inside or last: exactly its pixels are
// clear in the PNG, and every GIF frame names it, its pixels keeping their
// index.
TEST(PaletteEncoders, TheTransparentIndexIsClearExactlyWhereItsPixelsAre) {
  for (const PaletteCase& c : Palettes()) {
    const int n = static_cast<int>(c.palette.size());
    for (const int t : {0, n / 2, n - 1}) {
      SCOPED_TRACE(c.name + ", index " + std::to_string(t));
      const TBitmap bitmap = Painted(c.palette);
      EXPECT_EQ(DecodePngAlpha(ShownPng(bitmap, c.palette, c.palette, t)),
                AlphaWhereIndex(t, c.palette.size()));
      const GifAnimation gif =
          DecodeGif(ShownGif(bitmap, c.palette, {c.palette, c.palette, c.palette}, t));
      EXPECT_EQ(gif.transparent, (std::vector<int>{t, t, t}));
      for (const std::vector<std::uint8_t>& frame : gif.indices)
        EXPECT_EQ(frame, Indices(c.palette.size()));
    }
  }
  // Without one, every pixel is opaque.
  const std::vector<TColor> palette = {0x000000, 0xFFFFFF};
  EXPECT_EQ(DecodePngAlpha(ShownPng(Painted(palette), palette, palette, std::nullopt)),
            std::vector<std::uint8_t>(kWidth * kHeight, 255));
}

// A shown palette of another size, and a transparent index outside the
// palette on either side, are refused.
TEST(PaletteEncoders, AShownPaletteOrTransparentIndexThatDoesNotFitIsRefused) {
  const std::vector<TColor> palette = {0x0000FF, 0x00FF00, 0x808080};
  const TBitmap bitmap = Painted(palette);
  EXPECT_THROW(ShownPng(bitmap, palette, {0, 1}, std::nullopt), Exception);
  EXPECT_THROW(ShownPng(bitmap, palette, {0, 1, 2, 3}, std::nullopt), Exception);
  EXPECT_THROW(ShownGif(bitmap, palette, {{0, 1}}, std::nullopt), Exception);
  EXPECT_THROW(ShownGif(bitmap, palette, {palette, {0, 1, 2, 3}}, std::nullopt), Exception);
  EXPECT_THROW(ShownGif(bitmap, palette, {}, std::nullopt), Exception);
  for (const int t : {-1, 3}) {
    EXPECT_THROW(ShownPng(bitmap, palette, palette, t), Exception) << t;
    EXPECT_THROW(ShownGif(bitmap, palette, {palette}, t), Exception) << t;
  }
  EXPECT_NO_THROW(ShownPng(bitmap, palette, palette, 2));
  EXPECT_NO_THROW(ShownGif(bitmap, palette, {palette}, 2));
}
