#pragma once

#include <span>

#include "platform/Bitmap.h"
#include "platform/ByteSink.h"
#include "platform/Types.h"

// The bitmap as a PNG file: 8-bit palette, one entry per colour of the
// palette (1 to 256), each pixel the index of its colour there, rows
// unfiltered. Rows are indexed and compressed one at a time, so the bytes
// reach the sink while the picture is read. Raises Exception for a palette
// of another size, a pixel of a colour outside it, or a failure of the
// library (the sink may then have had part of the file); what the sink
// raises comes through unchanged.
void EncodePng(const TBitmap& bitmap, std::span<const TColor> palette, const TByteSink& sink);
