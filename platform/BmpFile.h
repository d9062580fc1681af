#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

// The bitmap as an uncompressed Windows BMP file: 14-byte file header, 40-byte
// BITMAPINFOHEADER, BI_RGB, 24 bits per pixel, rows bottom-up, each padded to
// a multiple of 4 bytes.
std::vector<std::uint8_t> EncodeBmp(const TBitmap& bitmap);
