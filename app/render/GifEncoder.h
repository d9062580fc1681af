#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/ByteSink.h"
#include "platform/Types.h"

// The bitmap as a looping GIF animation of one frame per palette, each shown
// for delay hundredths of a second, repeated forever (a single frame does not
// loop). Every pixel is the index of its colour in framePalettes[0]; frame k
// shows those indices through framePalettes[k], its own colour table, padded
// with black to a power of two entries (at least 2). The palettes hold the
// same number of colours, 1 to 256. The pixels are indexed and compressed
// once, row by row; later frames carry the same compressed blocks. Raises
// Exception for no palette or palettes of other sizes, a pixel of a colour
// outside the first palette, or a failure of the library (the sink may then
// have had part of the file); what the sink raises comes through unchanged.
void EncodeGifLoop(const TBitmap& bitmap, std::span<const std::vector<TColor>> framePalettes,
                   int delay, const TByteSink& sink);

// The same loop with the pixels indexed by palette, and framePalettes the
// colours each frame shows by those indices (each as many as palette's);
// transparent, if given, is the index every frame marks transparent, each
// frame then cleared before the next. Raises Exception also for a frame's
// palette of another size or a transparent index outside palette.
// comment, if not empty, goes into the file as a comment extension before
// the first frame (after the loop's extension).
void EncodeGifLoop(const TBitmap& bitmap, std::span<const TColor> palette,
                   std::span<const std::vector<TColor>> framePalettes, int delay,
                   std::optional<int> transparent, const TByteSink& sink,
                   const std::string& comment = {});
