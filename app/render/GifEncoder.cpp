#include "app/render/GifEncoder.h"

#include <gif_lib.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/PaletteIndex.h"

namespace {

// The library reports a failed output by its return value, so the sink's
// exception is kept and rethrown after the library's call returns.
struct GifOutput {
  const TByteSink* sink;
  std::exception_ptr failure;
  std::vector<GifByteType>* capture = nullptr;  // a copy of the bytes, while set
  bool dropped = false;                         // the file was given up: nothing more goes out
};

int Output(GifFileType* gif, const GifByteType* data, int size) {
  auto* output = static_cast<GifOutput*>(gif->UserData);
  if (output->failure || output->dropped) return 0;
  try {
    (*output->sink)({data, static_cast<std::size_t>(size)});
    if (output->capture) output->capture->insert(output->capture->end(), data, data + size);
  } catch (...) {
    output->failure = std::current_exception();
    return 0;
  }
  return size;
}

struct MapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using TColorMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// A colour table holds a power of two entries, at least 2; the rest stay
// black.
int TableSize(std::size_t colors) {
  int size = 2;
  while (static_cast<std::size_t>(size) < colors) size *= 2;
  return size;
}

TColorMap MakeMap(std::span<const TColor> palette) {
  GifColorType colors[256] = {};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colors[i].Red = static_cast<GifByteType>(palette[i] & 0xFF);
    colors[i].Green = static_cast<GifByteType>((palette[i] >> 8) & 0xFF);
    colors[i].Blue = static_cast<GifByteType>((palette[i] >> 16) & 0xFF);
  }
  TColorMap map(GifMakeMapObject(TableSize(palette.size()), colors));
  if (!map) throw std::bad_alloc();
  return map;
}

class GifWriter {
 public:
  explicit GifWriter(GifOutput& output) : output_(output) {
    int error = 0;
    gif_ = EGifOpen(&output, Output, &error);
    if (gif_ == nullptr) Fail(error);
    EGifSetGifVersion(gif_, true);
  }
  // A file given up part way sends its trailer nowhere.
  ~GifWriter() {
    if (gif_ == nullptr) return;
    output_.dropped = true;
    EGifCloseFile(gif_, nullptr);
  }
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  GifFileType* operator->() const { return gif_; }
  GifFileType* get() const { return gif_; }

  void Check(int result) {
    if (result != GIF_ERROR) return;
    Fail(gif_->Error);
  }

  void Close() {
    int error = 0;
    const int result = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (result == GIF_ERROR) Fail(error);
  }

 private:
  [[noreturn]] void Fail(int error) {
    if (output_.failure) std::rethrow_exception(output_.failure);
    const char* text = GifErrorString(error);
    throw Exception(std::string("GIF: ") + (text ? text : "failed") + ".");
  }

  GifOutput& output_;
  GifFileType* gif_ = nullptr;
};

void PutLoopForever(GifWriter& gif) {
  static const GifByteType kName[] = "NETSCAPE2.0";
  static const GifByteType kRepeat[] = {1, 0, 0};  // sub-block 1: repeat count 0, forever
  gif.Check(EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE));
  gif.Check(EGifPutExtensionBlock(gif.get(), 11, kName));
  gif.Check(EGifPutExtensionBlock(gif.get(), 3, kRepeat));
  gif.Check(EGifPutExtensionTrailer(gif.get()));
}

void PutFrameHeader(GifWriter& gif, const TBitmap& bitmap, int delay,
                    std::span<const TColor> palette, std::optional<int> transparent) {
  GraphicsControlBlock control{};
  // A transparent frame would let the one before show through.
  control.DisposalMode = transparent ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = transparent ? *transparent : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const auto size = EGifGCBToExtension(&control, extension);
  gif.Check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), extension));
  const TColorMap map = MakeMap(palette);
  gif.Check(EGifPutImageDesc(gif.get(), 0, 0, bitmap.Width(), bitmap.Height(), false, map.get()));
}

}  // namespace

void EncodeGifLoop(const TBitmap& bitmap, std::span<const std::vector<TColor>> framePalettes,
                   int delay, const TByteSink& sink) {
  if (framePalettes.empty()) throw Exception("A GIF animation has at least one frame.");
  EncodeGifLoop(bitmap, framePalettes[0], framePalettes, delay, std::nullopt, sink);
}

void EncodeGifLoop(const TBitmap& bitmap, std::span<const TColor> palette,
                   std::span<const std::vector<TColor>> framePalettes, int delay,
                   std::optional<int> transparent, const TByteSink& sink,
                   const std::string& comment) {
  if (framePalettes.empty()) throw Exception("A GIF animation has at least one frame.");
  // Every frame's table must have the code size the kept blocks were
  // compressed with.
  for (const std::vector<TColor>& shown : framePalettes)
    if (shown.size() != palette.size())
      throw Exception("The frames of a GIF animation have palettes of one size.");
  if (transparent && (*transparent < 0 || static_cast<std::size_t>(*transparent) >= palette.size()))
    throw Exception("A GIF's transparent index lies inside its palette.");
  const TPaletteIndex index(palette);
  const int width = bitmap.Width();
  const int frames = static_cast<int>(framePalettes.size());

  GifOutput output{&sink, nullptr};
  GifWriter gif(output);
  gif.Check(EGifPutScreenDesc(gif.get(), width, bitmap.Height(), 8, 0, nullptr));
  if (frames > 1) PutLoopForever(gif);
  if (!comment.empty()) gif.Check(EGifPutComment(gif.get(), comment.c_str()));

  // Frame 0 is compressed line by line; its data sub-blocks, as they go out,
  // are kept and carried unchanged by every later frame.
  PutFrameHeader(gif, bitmap, delay, framePalettes[0], transparent);
  std::vector<GifByteType> blocks;
  output.capture = &blocks;
  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  for (int y = 0; y < bitmap.Height(); ++y) {
    // The library masks the line in place, so it is indexed afresh each time.
    index.IndexRow({bitmap.ScanLine(y), static_cast<std::size_t>(width)}, line.data());
    gif.Check(EGifPutLine(gif.get(), line.data(), width));
  }
  output.capture = nullptr;

  for (int k = 1; k < frames; ++k) {
    PutFrameHeader(gif, bitmap, delay, framePalettes[k], transparent);
    // The kept blocks end with the empty block, which closes the image.
    std::size_t at = 0;
    while (at < blocks.size() && blocks[at] != 0) {
      gif.Check(EGifPutCodeNext(gif.get(), &blocks[at]));
      at += blocks[at] + 1u;
    }
    gif.Check(EGifPutCodeNext(gif.get(), nullptr));
  }
  gif.Close();
}
