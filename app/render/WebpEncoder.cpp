#include "app/render/WebpEncoder.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "platform/Exceptions.h"
#include "platform/PaletteIndex.h"

namespace {

// The library reports a failed output by its return value, so the sink's
// exception is kept and rethrown after the library's call returns.
struct WebpOutput {
  const TByteSink* sink;
  std::exception_ptr failure;
};

int Write(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
  auto* output = static_cast<WebpOutput*>(picture->custom_ptr);
  if (output->failure) return 0;
  try {
    (*output->sink)({data, size});
  } catch (...) {
    output->failure = std::current_exception();
    return 0;
  }
  return 1;
}

// A frame of 32-bit pixels as the library takes them, 0xAARRGGBB: the
// bitmap's own layout.
class Frame {
 public:
  Frame(int width, int height) {
    if (!WebPPictureInit(&picture_)) throw Exception("WebP: the library's version differs.");
    picture_.use_argb = 1;
    picture_.width = width;
    picture_.height = height;
    if (!WebPPictureAlloc(&picture_)) throw std::bad_alloc();
  }
  ~Frame() { WebPPictureFree(&picture_); }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  WebPPicture* get() { return &picture_; }
  std::uint32_t* Row(int y) {
    return picture_.argb +
           static_cast<std::size_t>(y) * static_cast<std::size_t>(picture_.argb_stride);
  }

 private:
  WebPPicture picture_{};
};

struct MuxDeleter {
  void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};
struct WriterDeleter {
  void operator()(WebPMemoryWriter* writer) const { WebPMemoryWriterClear(writer); }
};
struct DataDeleter {
  void operator()(WebPData* data) const { WebPDataClear(data); }
};

void CheckMux(WebPMuxError error) {
  if (error == WEBP_MUX_MEMORY_ERROR) throw std::bad_alloc();
  if (error != WEBP_MUX_OK) throw Exception("WebP: the frames cannot be put together.");
}

// The library's message for a picture it refused.
[[noreturn]] void Fail(const WebpOutput& output, const std::string& what) {
  if (output.failure) std::rethrow_exception(output.failure);
  throw Exception("WebP: " + what + ".");
}

WebPConfig LosslessConfig(int effort) {
  WebPConfig config;
  if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, effort))
    throw Exception("WebP: no such effort.");
  // The colours under transparent pixels stay as they are.
  config.exact = 1;
  return config;
}

// Where the pixels of one index show a photo instead of a colour.
struct Backdrop {
  int index;
  const TBitmap* photo;
};

// Frame k's pixels: each index through its palette, opaque but for
// transparentIndex; the backdrop's index, if any, as the photo.
void Paint(Frame& frame, const std::vector<std::uint8_t>& indices, int width, int height,
           std::span<const TColor> palette, std::optional<int> transparentIndex,
           std::optional<Backdrop> backdrop) {
  std::uint32_t colours[256] = {};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours[i] = TBitmap::ToPixel(palette[i]);
    if (transparentIndex && static_cast<int>(i) == *transparentIndex) colours[i] &= 0x00FFFFFFu;
  }
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = indices.data() + static_cast<std::size_t>(y) * width;
    std::uint32_t* to = frame.Row(y);
    if (!backdrop) {
      for (int x = 0; x < width; ++x) to[x] = colours[from[x]];
      continue;
    }
    const std::uint32_t* photo = backdrop->photo->ScanLine(y);
    for (int x = 0; x < width; ++x)
      to[x] = from[x] == backdrop->index ? photo[x] : colours[from[x]];
  }
}

void Encode(const TBitmap& bitmap, std::span<const TColor> pixelPalette,
            std::span<const std::vector<TColor>> framePalettes, int delayMs, const TByteSink& sink,
            std::optional<int> transparentIndex, std::optional<Backdrop> backdrop, int effort);

}  // namespace

void EncodeWebp(const TBitmap& bitmap, std::span<const std::vector<TColor>> framePalettes,
                int delayMs, const TByteSink& sink, std::optional<int> transparentIndex,
                int effort) {
  if (framePalettes.empty()) throw Exception("A WebP picture has at least one frame.");
  EncodeWebp(bitmap, framePalettes[0], framePalettes, delayMs, sink, transparentIndex, effort);
}

void EncodeWebp(const TBitmap& bitmap, std::span<const TColor> pixelPalette,
                std::span<const std::vector<TColor>> framePalettes, int delayMs,
                const TByteSink& sink, std::optional<int> transparentIndex, int effort) {
  Encode(bitmap, pixelPalette, framePalettes, delayMs, sink, transparentIndex, std::nullopt,
         effort);
}

void EncodeWebpOver(const TBitmap& bitmap, std::span<const TColor> pixelPalette,
                    std::span<const std::vector<TColor>> framePalettes, int backdropIndex,
                    const TBitmap& backdrop, int delayMs, const TByteSink& sink, int effort) {
  if (backdropIndex < 0 || static_cast<std::size_t>(backdropIndex) >= pixelPalette.size())
    throw Exception("The photo's index lies outside the palette.");
  if (backdrop.Width() != bitmap.Width() || backdrop.Height() != bitmap.Height())
    throw Exception("The photo has another size than the picture.");
  Encode(bitmap, pixelPalette, framePalettes, delayMs, sink, std::nullopt,
         Backdrop{backdropIndex, &backdrop}, effort);
}

namespace {

void Encode(const TBitmap& bitmap, std::span<const TColor> pixelPalette,
            std::span<const std::vector<TColor>> framePalettes, int delayMs, const TByteSink& sink,
            std::optional<int> transparentIndex, std::optional<Backdrop> backdrop, int effort) {
  if (framePalettes.empty()) throw Exception("A WebP picture has at least one frame.");
  for (const std::vector<TColor>& palette : framePalettes)
    if (palette.size() != pixelPalette.size())
      throw Exception("The frames of a WebP animation have palettes of one size.");
  const int colours = static_cast<int>(framePalettes[0].size());
  if (transparentIndex && (*transparentIndex < 0 || *transparentIndex >= colours))
    throw Exception("The transparent index lies outside the palette.");
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  if (width > kWebpMaxSide || height > kWebpMaxSide)
    throw Exception("A WebP picture is at most " + std::to_string(kWebpMaxSide) +
                    " pixels a side.");
  const WebPConfig config = LosslessConfig(effort);

  const TPaletteIndex index(pixelPalette);
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    index.IndexRow({bitmap.ScanLine(y), static_cast<std::size_t>(width)},
                   indices.data() + static_cast<std::size_t>(y) * width);

  WebpOutput output{&sink, nullptr};
  Frame frame(width, height);
  if (framePalettes.size() == 1) {
    Paint(frame, indices, width, height, framePalettes[0], transparentIndex, backdrop);
    frame.get()->writer = Write;
    frame.get()->custom_ptr = &output;
    if (!WebPEncode(&config, frame.get()))
      Fail(output, "error " + std::to_string(frame.get()->error_code));
    if (output.failure) std::rethrow_exception(output.failure);
    return;
  }

  // Each frame coded by itself and kept whole, neither blended with the one
  // before nor merged with an equal one (which the library's animation coder
  // would do), so that the file has exactly one frame per palette.
  const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxNew());
  if (!mux) throw std::bad_alloc();
  for (const std::vector<TColor>& palette : framePalettes) {
    Paint(frame, indices, width, height, palette, transparentIndex, backdrop);
    WebPMemoryWriter coded;
    WebPMemoryWriterInit(&coded);
    const std::unique_ptr<WebPMemoryWriter, WriterDeleter> codedOwner(&coded);
    frame.get()->writer = WebPMemoryWrite;
    frame.get()->custom_ptr = &coded;
    if (!WebPEncode(&config, frame.get()))
      Fail(output, "error " + std::to_string(frame.get()->error_code));
    WebPMuxFrameInfo info{};
    info.bitstream = {coded.mem, coded.size};
    info.id = WEBP_CHUNK_ANMF;
    info.duration = delayMs;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_NO_BLEND;
    CheckMux(WebPMuxPushFrame(mux.get(), &info, 1));
    // Nothing goes out before the last frame is coded; an empty piece after
    // each lets the sink see a stop between them.
    sink({});
  }
  WebPMuxAnimParams params{};
  params.bgcolor = 0;
  params.loop_count = 0;  // forever
  CheckMux(WebPMuxSetAnimationParams(mux.get(), &params));
  WebPData data;
  WebPDataInit(&data);
  CheckMux(WebPMuxAssemble(mux.get(), &data));
  const std::unique_ptr<WebPData, DataDeleter> bytes(&data);
  // The file is whole in memory now; it goes out in pieces, so a stop
  // signal is seen between them.
  constexpr std::size_t kPiece = 1 << 16;
  for (std::size_t at = 0; at < data.size; at += kPiece)
    sink({data.bytes + at, std::min(kPiece, data.size - at)});
}

}  // namespace
