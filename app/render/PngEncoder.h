#pragma once

#include <span>

#include "app/render/IndexedPicture.h"

// The picture as a PNG file: 8-bit palette, one entry per colour of the
// palette. Raises Exception when the library fails; what the sink raises
// comes through unchanged.
void EncodePng(const TIndexedPicture& picture, std::span<const TColor> palette,
               const TByteSink& sink);
