#pragma once

#include "app/render/IndexedPicture.h"

// The picture as a looping GIF animation: frames frames, frame k showing
// every ring's colour index k steps further along the table (WarpPalette(k)),
// each shown for delay hundredths of a second, repeated forever. The pixels
// are compressed once; every frame carries them with its own colour table.
// Raises Exception when the library fails; what the sink raises comes
// through unchanged.
void EncodeGifLoop(const TIndexedPicture& picture, int frames, int delay, const TByteSink& sink);
