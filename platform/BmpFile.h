#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/ByteSink.h"

// The bitmap as an uncompressed Windows BMP file: 14-byte file header, 40-byte
// BITMAPINFOHEADER, BI_RGB, 24 bits per pixel, rows bottom-up, each padded to
// a multiple of 4 bytes. The header goes to the sink first, then the rows a
// few at a time (up to 64 KiB a call, at least one row); what the sink raises
// comes through unchanged.
void EncodeBmp(const TBitmap& bitmap, const TByteSink& sink);

// The same file as one block of bytes.
std::vector<std::uint8_t> EncodeBmp(const TBitmap& bitmap);
