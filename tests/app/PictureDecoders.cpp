/*
 * Turns encoded picture bytes into plain pixel arrays, top row first, so tests can compare them.
 * BMP is parsed by hand, PNG goes through libpng's simplified reader, GIF through giflib reading
 * from memory via a cursor callback, and WebP through libwebp's animation decoder plus its
 * demuxer. KindOf sniffs the leading bytes, and DecodeBmp relies on it. The decoders throw
 * std::runtime_error when the bytes are not their kind or fail to decode, and animations come back
 * as parallel vectors with one entry per frame.
 */
#include "tests/app/PictureDecoders.h"

#include <gif_lib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <stdexcept>

RgbPicture DecodeBmp(const std::string& bytes) {
  // Copies four raw bytes at offset at into an integer, so callers must first make sure at + 4
  // lies within bytes.
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  // Short-circuit order keeps the header reads below inside the 54-byte header: width sits at
  // offset 18, height at 22, and pixels start at offset 54 with three bytes each.
  if (KindOf(bytes) != "BMP" || bytes.size() < 54) throw std::runtime_error("no BMP");
  RgbPicture p;
  p.width = static_cast<int>(u32(18));
  p.height = static_cast<int>(u32(22));
  // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, and (15 + 3) / 4 * 4 =
  // 16.
  const std::size_t stride = (static_cast<std::size_t>(p.width) * 3 + 3) / 4 * 4;
  if (bytes.size() < 54 + stride * p.height) throw std::runtime_error("short BMP");
  p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y) {
    // Stored rows run bottom to top, so output row y comes from stored row height - 1 - y; with
    // height 4, y = 0 reads the fourth stored row.
    const char* row = bytes.data() + 54 + stride * (p.height - 1 - y);
    for (int x = 0; x < p.width; ++x)
      for (int c = 0; c < 3; ++c)
        p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3 + c] =
            static_cast<std::uint8_t>(row[x * 3 + 2 - c]);
  }
  return p;
}

RgbPicture DecodePng(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw std::runtime_error(std::string("no PNG: ") + image.message);
  // The format is set after the header read and before PNG_IMAGE_SIZE, which sizes the buffer from
  // it: width * height * 3 bytes here.
  image.format = PNG_FORMAT_RGB;
  RgbPicture p;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows, top row first.
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr))
    throw std::runtime_error(std::string("bad PNG: ") + image.message);
  return p;
}

std::vector<std::uint8_t> DecodePngAlpha(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw std::runtime_error(std::string("no PNG: ") + image.message);
  // Reading as RGBA gives every pixel an alpha byte, 255 where the file has none, so every fourth
  // byte from index 3 is the alpha plane.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
    throw std::runtime_error(std::string("bad PNG: ") + image.message);
  std::vector<std::uint8_t> alpha;
  for (std::size_t at = 3; at < rgba.size(); at += 4) alpha.push_back(rgba[at]);
  return alpha;
}

namespace {

// Read cursor for giflib over the caller's bytes, which must outlive the decode; at counts the
// bytes already handed out.
struct Input {
  const std::string* bytes;
  std::size_t at = 0;
};

int Read(GifFileType* gif, GifByteType* into, int size) {
  auto* in = static_cast<Input*>(gif->UserData);
  // Hands out at most what is left, so a request past the end gets fewer bytes, and 0 once the
  // input is used up.
  const std::size_t n = std::min(static_cast<std::size_t>(size), in->bytes->size() - in->at);
  std::memcpy(into, in->bytes->data() + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}

}  // namespace

GifAnimation DecodeGif(const std::string& bytes) {
  Input in{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&in, Read, &error);
  if (gif == nullptr) throw std::runtime_error("no GIF");
  GifAnimation animation;
  // All frames are read at once; on failure no frame is taken, but the handle is still closed
  // before the throw.
  const bool read = DGifSlurp(gif) == GIF_OK;
  for (int i = 0; read && i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // A frame's local table wins over the global one; with neither, the frame keeps its size but
    // gets no RGB bytes, and its table size is recorded as 0.
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    RgbPicture p;
    p.width = image.ImageDesc.Width;
    p.height = image.ImageDesc.Height;
    for (int k = 0; map && k < p.width * p.height; ++k) {
      // The modulo keeps an index beyond the table inside it: index 40 in a 32-entry table shows
      // entry 8.
      const GifColorType& c = map->Colors[image.RasterBits[k] % map->ColorCount];
      p.rgb.insert(p.rgb.end(), {c.Red, c.Green, c.Blue});
    }
    animation.frames.push_back(std::move(p));
    animation.indices.emplace_back(
        image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
    animation.tableSizes.push_back(map ? map->ColorCount : 0);
    GraphicsControlBlock control{};
    // Without a graphics control block, both the delay and the transparent index are recorded as
    // -1.
    const bool controlled = DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK;
    animation.delays.push_back(controlled ? control.DelayTime : -1);
    animation.transparent.push_back(controlled ? control.TransparentColor : -1);
    // Scans consecutive block pairs for an application block named NETSCAPE2.0 followed by the
    // three-byte sub-block 1, 0, 0, which is loop count 0 and means repeat forever.
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& name = image.ExtensionBlocks[e];
      const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
      if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
          std::memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
          data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0)
        animation.loopsForever = true;
    }
  }
  DGifCloseFile(gif, &error);
  if (!read) throw std::runtime_error("bad GIF");
  return animation;
}

WebpAnimation DecodeWebp(const std::string& bytes) {
  const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  WebPBitstreamFeatures features;
  // Used only for has_animation; the animation decoder also takes stills, returning them as one
  // frame.
  if (WebPGetFeatures(data.bytes, data.size, &features) != VP8_STATUS_OK)
    throw std::runtime_error("no WebP");
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) throw std::runtime_error("libwebp");
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) throw std::runtime_error("no WebP");
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  WebpAnimation animation;
  animation.animated = features.has_animation != 0;
  // An animation's features say "mixed": its first frame says how it is coded.
  WebPDemuxer* demux = WebPDemux(&data);
  WebPIterator first;
  // Frame numbers start at 1; that frame's own features tell lossy from lossless, with format 2
  // meaning lossless, and without a demuxer or frame lossless stays false.
  if (demux != nullptr && WebPDemuxGetFrame(demux, 1, &first)) {
    WebPBitstreamFeatures frame;
    animation.lossless =
        WebPGetFeatures(first.fragment.bytes, first.fragment.size, &frame) == VP8_STATUS_OK &&
        frame.format == 2;
    WebPDemuxReleaseIterator(&first);
  }
  WebPDemuxDelete(demux);
  animation.loopCount = static_cast<int>(info.loop_count);
  int previous = 0;
  bool read = true;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    std::uint8_t* rgba = nullptr;
    int timestamp = 0;
    // The decoder owns rgba and reuses it, so each canvas is copied out at once; timestamp is when
    // this frame ends, in milliseconds.
    if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) {
      read = false;
      break;
    }
    RgbPicture p{static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height), {}};
    const std::size_t pixels = std::size_t{info.canvas_width} * info.canvas_height;
    p.rgb.resize(3 * pixels);
    std::vector<std::uint8_t> alpha(pixels);
    for (std::size_t k = 0; k < pixels; ++k) {
      std::memcpy(&p.rgb[3 * k], rgba + 4 * k, 3);
      alpha[k] = rgba[4 * k + 3];
    }
    animation.frames.push_back(std::move(p));
    animation.alpha.push_back(std::move(alpha));
    // Timestamps accumulate, so the delay is the difference from the previous one: frames ending
    // at 100 and 250 give delays 100 and 150.
    animation.delays.push_back(timestamp - previous);
    previous = timestamp;
  }
  WebPAnimDecoderDelete(decoder);
  if (!read) throw std::runtime_error("bad WebP");
  return animation;
}

std::string KindOf(const std::string& bytes) {
  // rfind at position 0 matches only at the start, so each test is a prefix check.
  if (bytes.rfind("BM", 0) == 0) return "BMP";
  if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) return "PNG";
  if (bytes.rfind("GIF89a", 0) == 0) return "GIF";
  // An SVG must start with an XML declaration, contain "<svg " anywhere, and end in the seven
  // bytes "</svg>" plus a newline.
  if (bytes.rfind("<?xml", 0) == 0 && bytes.find("<svg ") != std::string::npos &&
      bytes.size() >= 7 && bytes.compare(bytes.size() - 7, 7, "</svg>\n") == 0)
    return "SVG";
  // The size check comes first so that the compare at offset 8 always has four bytes to look at.
  if (bytes.size() >= 12 && bytes.rfind("RIFF", 0) == 0 && bytes.compare(8, 4, "WEBP") == 0)
    return "WebP";
  return "";
}
