#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/ByteSink.h"
#include "platform/Types.h"

// The widest and tallest picture a WebP file holds.
inline constexpr int kWebpMaxSide = 16383;

// How hard libwebp's lossless coder works, 0 to 9 (its presets): the
// renderer's choice, a small file at a time it can afford (bench/webp_cost).
inline constexpr int kWebpDefaultEffort = 3;

// The bitmap as a lossless WebP file. Every pixel is the index of its colour
// in framePalettes[0]. One palette gives a still picture; more give an
// animation repeated forever, frame k showing those indices through
// framePalettes[k], each frame shown for delayMs milliseconds. The palettes
// hold the same number of colours, 1 to 256. Pixels of transparentIndex,
// when given, are fully transparent in every frame (their colour is kept
// beneath). The pixels are indexed once (a byte each); the library needs a
// whole frame of 32-bit pixels beside them, and its coder about 18 bytes a
// pixel more while it codes a frame; a loop's coded frames are kept until the
// file is put together, twice over; the sink is handed an empty piece after
// each frame is coded.
// Raises Exception for no palette, palettes of other sizes,
// a transparent index outside them, a side beyond kWebpMaxSide, a pixel of a
// colour outside the first palette, or a failure of the library (the sink
// may then have had part of the file); what the sink raises comes through
// unchanged. effort is 0 to 9.
void EncodeWebp(const TBitmap& bitmap, std::span<const std::vector<TColor>> framePalettes,
                int delayMs, const TByteSink& sink, std::optional<int> transparentIndex = {},
                int effort = kWebpDefaultEffort);

// The same with the pixels indexed in pixelPalette, of the frames' size,
// and shown through framePalettes (the chosen colours of the same indices).
void EncodeWebp(const TBitmap& bitmap, std::span<const TColor> pixelPalette,
                std::span<const std::vector<TColor>> framePalettes, int delayMs,
                const TByteSink& sink, std::optional<int> transparentIndex,
                int effort = kWebpDefaultEffort);

// The same over a photo: the pixels of index backdropIndex show backdrop's
// pixel at their place (of the bitmap's size), opaque, in every frame; the
// others their frame's colour.
void EncodeWebpOver(const TBitmap& bitmap, std::span<const TColor> pixelPalette,
                    std::span<const std::vector<TColor>> framePalettes, int backdropIndex,
                    const TBitmap& backdrop, int delayMs, const TByteSink& sink,
                    int effort = kWebpDefaultEffort);
