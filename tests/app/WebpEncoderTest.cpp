#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/render/WebpEncoder.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "tests/app/IndexedPictures.h"
#include "tests/app/PictureDecoders.h"

namespace {

using namespace indexed_pictures;

// The alpha a reader shows: 0 where the index is transparent, else 255.
std::vector<std::uint8_t> Alpha(std::size_t n, std::optional<int> transparent) {
  std::vector<std::uint8_t> alpha;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      alpha.push_back(transparent && IndexAt(x, y, n) == *transparent ? 0 : 255);
  return alpha;
}

std::vector<TColor> Turned(const std::vector<TColor>& palette) {
  std::vector<TColor> turned(palette.begin() + 1, palette.end());
  turned.push_back(palette.front());
  return turned;
}

std::string Webp(const TBitmap& bitmap, const std::vector<std::vector<TColor>>& palettes,
                 std::optional<int> transparent = {}, int delayMs = 70) {
  std::string bytes;
  EncodeWebp(
      bitmap, palettes, delayMs,
      [&](std::span<const std::uint8_t> b) { bytes.append(b.begin(), b.end()); }, transparent);
  return bytes;
}

struct PaletteCase {
  std::string name;
  std::vector<TColor> palette;
};

// One colour, two, the palette of a warp's size and one more, the blues that
// differ in their blue byte alone, and the most.
std::vector<PaletteCase> Palettes() {
  return {
      {"1 colour", {0x336699}},
      {"2 colours", {0x000000, 0xFFFFFF}},
      {"33 colours", Ramp(33, 0x000010, 0x000008)},
      {"48 blues", Ramp(48, 0x200000, 0x040000)},
      {"256 colours", Ramp(256, 0x010203, 0x9E3779)},
  };
}

}  // namespace

// One palette is a still picture, lossless: exactly the pixels, opaque, and
// no animation in the file.
TEST(WebpEncoder, OnePaletteIsALosslessStillOfThePixels) {
  for (const PaletteCase& c : Palettes()) {
    SCOPED_TRACE(c.name);
    const WebpAnimation webp = DecodeWebp(Webp(Painted(c.palette), {c.palette}));
    EXPECT_FALSE(webp.animated);
    EXPECT_TRUE(webp.lossless);
    ASSERT_EQ(webp.frames.size(), 1u);
    EXPECT_EQ(webp.frames[0], Shown(c.palette, c.palette.size()));
    EXPECT_EQ(webp.alpha[0], Alpha(c.palette.size(), std::nullopt));
  }
}

// Frame k shows the indices through palette k, each for the delay, looping
// forever: frame 1 through the palette turned by one, frame 2 through the
// first again (a frame equal to one before it must still be its own frame).
TEST(WebpEncoder, EachFrameShowsTheIndicesThroughItsOwnPalette) {
  for (const PaletteCase& c : Palettes()) {
    SCOPED_TRACE(c.name);
    const std::vector<TColor> turned = Turned(c.palette);
    const WebpAnimation webp =
        DecodeWebp(Webp(Painted(c.palette), {c.palette, turned, c.palette}, std::nullopt, 40));
    EXPECT_TRUE(webp.animated);
    EXPECT_EQ(webp.loopCount, 0);
    ASSERT_EQ(webp.frames.size(), 3u);
    EXPECT_EQ(webp.frames[0], Shown(c.palette, c.palette.size()));
    EXPECT_EQ(webp.frames[1], Shown(turned, c.palette.size()));
    EXPECT_EQ(webp.frames[2], Shown(c.palette, c.palette.size()));
    EXPECT_EQ(webp.delays, (std::vector<int>{40, 40, 40}));
    for (const auto& alpha : webp.alpha) EXPECT_EQ(alpha, Alpha(c.palette.size(), std::nullopt));
  }
}

// The transparent index's pixels have alpha 0 in every frame, with their
// colour kept beneath; all others stay opaque. Its first, last and a middle
// index, in a still and in a loop.
TEST(WebpEncoder, TheTransparentIndexIsFullyTransparentInEveryFrame) {
  const std::vector<TColor> palette = Ramp(33, 0x000010, 0x000008);
  const std::vector<TColor> turned = Turned(palette);
  for (const int transparent : {0, 17, 32}) {
    SCOPED_TRACE(transparent);
    const WebpAnimation still = DecodeWebp(Webp(Painted(palette), {palette}, transparent));
    ASSERT_EQ(still.frames.size(), 1u);
    EXPECT_EQ(still.alpha[0], Alpha(palette.size(), transparent));
    EXPECT_EQ(still.frames[0], Shown(palette, palette.size()));

    const WebpAnimation loop = DecodeWebp(Webp(Painted(palette), {palette, turned}, transparent));
    ASSERT_EQ(loop.frames.size(), 2u);
    for (const auto& alpha : loop.alpha) EXPECT_EQ(alpha, Alpha(palette.size(), transparent));
    EXPECT_EQ(loop.frames[1], Shown(turned, palette.size()));
  }
}

TEST(WebpEncoder, WhatItCannotWriteIsRefused) {
  const std::vector<TColor> palette = {0x0000FF, 0x00FF00, 0x808080};
  const TBitmap bitmap = Painted(palette);
  // The transparent index: the first and last accepted, either side refused.
  EXPECT_NO_THROW(Webp(bitmap, {palette}, 0));
  EXPECT_NO_THROW(Webp(bitmap, {palette}, 2));
  EXPECT_THROW(Webp(bitmap, {palette}, -1), Exception);
  EXPECT_THROW(Webp(bitmap, {palette}, 3), Exception);
  EXPECT_THROW(Webp(bitmap, {palette, palette}, 3), Exception);
  // Palettes: none, empty, too many colours, frames of other sizes.
  EXPECT_THROW(Webp(bitmap, {}), Exception);
  EXPECT_THROW(Webp(bitmap, {{}}), Exception);
  EXPECT_NO_THROW(Webp(Painted({0}), {Ramp(256, 0, 1)}));
  EXPECT_THROW(Webp(Painted({0}), {Ramp(257, 0, 1)}), Exception);
  EXPECT_THROW(Webp(bitmap, {palette, {0x0000FF, 0x00FF00}}), Exception);
  // A pixel one off a palette colour, first or last.
  for (const bool last : {false, true}) {
    TBitmap odd = Painted(palette);
    (last ? odd.ScanLine(kHeight - 1)[kWidth - 1] : odd.ScanLine(0)[0]) += 1;
    EXPECT_THROW(Webp(odd, {palette}), Exception) << last;
    EXPECT_THROW(Webp(odd, {palette, palette}), Exception) << last;
  }
  // The sides: 16383 the most a WebP holds.
  EXPECT_NO_THROW(Webp(Painted(palette, kWebpMaxSide, 1), {palette}));
  EXPECT_NO_THROW(Webp(Painted(palette, 1, kWebpMaxSide), {palette, palette}));
  EXPECT_THROW(Webp(Painted(palette, kWebpMaxSide + 1, 1), {palette}), Exception);
  EXPECT_THROW(Webp(Painted(palette, 1, kWebpMaxSide + 1), {palette, palette}), Exception);
}

// A loop's file goes out once every frame is coded; before, the sink has an
// empty piece after each frame, where the renderer looks for a stop signal.
TEST(WebpEncoder, TheSinkHearsOfEachFrameOfALoop) {
  const std::vector<TColor> palette = {0x0000FF, 0x00FF00, 0x808080};
  const std::vector<std::vector<TColor>> palettes(3, palette);
  std::string pieces;  // "e" an empty piece, "b" bytes
  EncodeWebp(Painted(palette), palettes, 40,
             [&](std::span<const std::uint8_t> b) { pieces += b.empty() ? "e" : "b"; });
  EXPECT_EQ(pieces.substr(0, 4), "eeeb");
  EXPECT_EQ(pieces.find('e', 3), std::string::npos);
}

// What the sink raises comes through unchanged, for a still and a loop.
TEST(WebpEncoder, TheSinksFailureComesThrough) {
  const std::vector<TColor> palette = {0x0000FF, 0x00FF00, 0x808080};
  for (const std::size_t frames : {1u, 2u}) {
    SCOPED_TRACE(frames);
    const std::vector<std::vector<TColor>> palettes(frames, palette);
    int calls = 0;
    EXPECT_THROW(EncodeWebp(Painted(palette), palettes, 40,
                            [&](std::span<const std::uint8_t>) {
                              if (++calls == 1) throw std::length_error("full");
                            }),
                 std::length_error);
  }
}
