#pragma once

#include <optional>
#include <span>

#include "platform/Bitmap.h"
#include "platform/ByteSink.h"
#include "platform/Types.h"

// The bitmap as a PNG file: 8-bit palette, one entry per colour of the
// palette (1 to 256), each pixel the index of its colour there, rows
// unfiltered. The rows are indexed and compressed in blocks
// (DeflateInBlocks), on up to threads threads at once, a few blocks held at a
// time, so the bytes reach the sink while the picture is read; they are the
// same for every number of threads. Raises Exception for a palette
// of another size, a pixel of a colour outside it, or a failure of the
// library (the sink may then have had part of the file); what the sink
// raises comes through unchanged.
void EncodePng(const TBitmap& bitmap, std::span<const TColor> palette, const TByteSink& sink);

// The same pixels, indexed by palette, with shown written as the file's
// palette (the same number of colours: entry i shows the pixels of
// palette[i]); transparent, if given, is the index the file marks fully
// transparent (a tRNS chunk). Raises Exception also for shown of another
// size or a transparent index outside it.
void EncodePng(const TBitmap& bitmap, std::span<const TColor> palette,
               std::span<const TColor> shown, std::optional<int> transparent, const TByteSink& sink,
               int threads = 1);

// The bitmap's pixels as they are, as an 8-bit RGB PNG (a photo's), rows
// filtered as the library chooses. Raises as above.
void EncodePngRgb(const TBitmap& bitmap, const TByteSink& sink);
