// Arbitrary bytes as the files the renderer reads: a photo for --over (its
// header, then its pixels, through libpng and libjpeg) and a picture whose
// record --from reads back and parses. Each must end in its value or in
// the renderer's own exception, never in a crash, a leak or a hang.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "app/render/PhotoReader.h"
#include "app/render/PictureRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    const TPhotoFile photo("photo", bytes);
    const TPhotoSize at = photo.Size();
    // Small enough to decode quickly; the bounds themselves are tested.
    if (static_cast<std::uint64_t>(at.width) * static_cast<std::uint64_t>(at.height) <= 1u << 20) {
      const TBitmap pixels = photo.Pixels();
      if (pixels.Width() != at.width || pixels.Height() != at.height) __builtin_trap();
      (void)CoverPicture(pixels, 7, 5);
    }
  } catch (const Exception&) {
  } catch (const std::bad_alloc&) {
  }
  try {
    std::string problem;
    if (const auto record = ParseRecord(RecordTextOf("picture", bytes), problem)) {
      // What is read back is written again as it was.
      std::string again;
      if (!ParseRecord(FormatRecord(*record), again) ||
          *ParseRecord(FormatRecord(*record), again) != *record)
        __builtin_trap();
    }
  } catch (const Exception&) {
  }
  return 0;
}
