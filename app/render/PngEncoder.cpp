/*
 * Writes a bitmap as a PNG in one of two ways. For a palette image, libpng writes only the
 * signature and the header chunks (IHDR, PLTE and an optional tRNS). The pixel data is then
 * produced here: FilteredRows builds each requested slice of the raw rows, DeflateInBlocks
 * compresses the slices, and TDataChunks cuts the compressed stream into IDAT chunks and ends the
 * file with IEND. An RGB image is written entirely by libpng. In both paths the bytes pass through
 * WriteData into a PngOutput, and library errors come back through setjmp/longjmp; once PngWriter
 * is destroyed, any exception the sink raised is rethrown first, and otherwise the library's
 * message is raised.
 */
#include "app/render/PngEncoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "app/render/DeflateBlocks.h"
#include "platform/Exceptions.h"
#include "platform/PaletteIndex.h"

namespace {

// Shared by the write callback and the error callback; it is created with message zero-filled, so
// the strncpy in Error always leaves a terminating zero.
struct PngOutput {
  const TByteSink* sink;
  std::exception_ptr failure;  // what the sink raised
  char message[200];           // the library's own error
};

// The library's errors leave through its jump buffer; an exception must not
// cross its frames, so the sink's is kept and rethrown afterwards.
void WriteData(png_structp png, png_bytep data, std::size_t size) {
  auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    (*output->sink)({data, size});
  } catch (...) {
    output->failure = std::current_exception();
    failed = true;
  }
  // png_error is called after the catch block has ended, so its jump never leaves from inside an
  // exception handler.
  if (failed) png_error(png, "the output failed");
}

// The sink has no flush of its own, so libpng's flush requests do nothing.
void FlushData(png_structp) {}

void Error(png_structp png, png_const_charp message) {
  auto* output = static_cast<PngOutput*>(png_get_error_ptr(png));
  std::strncpy(output->message, message, sizeof output->message - 1);
  // Jumps back to the setjmp in WriteHeader or WriteRgbImage, which then returns false.
  png_longjmp(png, 1);
}

void Warning(png_structp, png_const_charp) {}

// The library's structures, freed however the encoding ends.
class PngWriter {
 public:
  explicit PngWriter(PngOutput& output) {
    // The same PngOutput serves as the error pointer here and as the I/O pointer below.
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, Error, Warning);
    if (png_ == nullptr) throw std::bad_alloc();
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
      png_destroy_write_struct(&png_, nullptr);
      throw std::bad_alloc();
    }
    png_set_write_fn(png_, &output, WriteData, FlushData);
  }
  ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// Everything between the jump point and its return keeps to plain values.
// The library writes the signature and the chunks before the image data;
// the data and the end are written by EncodePng itself.
bool WriteHeader(png_structp png, png_infop info, int width, int height,
                 std::span<const TColor> palette, std::optional<int> transparent) {
  // Nonzero only when Error has jumped back here.
  if (setjmp(png_jmpbuf(png))) return false;
  // There is no bound check at this point; EncodePng has already limited the palette to 1 to 256
  // colours.
  png_color colors[PNG_MAX_PALETTE_LENGTH];
  const int count = static_cast<int>(palette.size());
  for (int i = 0; i < count; ++i) {
    // TColor keeps red in its low byte, then green, then blue: 0x00FF8040 gives red 0x40, green
    // 0x80 and blue 0xFF.
    colors[i].red = static_cast<png_byte>(palette[i] & 0xFF);
    colors[i].green = static_cast<png_byte>((palette[i] >> 8) & 0xFF);
    colors[i].blue = static_cast<png_byte>((palette[i] >> 16) & 0xFF);
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colors, count);
  // Entries up to the transparent one: it is clear, those before it opaque.
  png_byte alpha[PNG_MAX_PALETTE_LENGTH];
  if (transparent) {
    std::memset(alpha, 0xFF, sizeof alpha);
    alpha[*transparent] = 0;
    // The tRNS chunk holds only transparent + 1 entries: for index 2 it is {FF, FF, 00}, and PNG
    // treats every later entry as opaque.
    png_set_tRNS(png, info, alpha, *transparent + 1, nullptr);
  }
  // Writes the signature and all chunks set so far; libpng is not used after this call.
  png_write_info(png, info);
  return true;
}

// The chunks before the image data, through the library.
void EncodeHeader(int width, int height, std::span<const TColor> palette,
                  std::optional<int> transparent, const TByteSink& sink) {
  PngOutput output{&sink, nullptr, {}};
  bool written = false;
  {
    const PngWriter writer(output);
    written = WriteHeader(writer.png(), writer.info(), width, height, palette, transparent);
  }
  // The sink's own failure comes first, because in that case the library's message is only "the
  // output failed".
  if (output.failure) std::rethrow_exception(output.failure);
  if (!written) throw Exception(std::string("PNG: ") + output.message + ".");
}

// Big-endian, as PNG lengths and CRCs require.
void PutUint32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

// The zlib stream cut into IDAT chunks of kChunkBytes (the last shorter),
// each with its CRC, as libpng cuts it.
class TDataChunks {
 public:
  // Room for an 8-byte length and type, kChunkBytes of data and a 4-byte CRC.
  explicit TDataChunks(const TByteSink& sink) : sink_(sink) { chunk_.reserve(12 + kChunkBytes); }
  void Add(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      // The length field stays zero until Flush fills it in.
      if (chunk_.empty()) chunk_.assign({0, 0, 0, 0, 'I', 'D', 'A', 'T'});
      // Takes only what fits in the current chunk: with 8 + 8000 bytes held, at most 192 more
      // bytes are taken.
      const std::size_t take = std::min(bytes.size(), 8 + kChunkBytes - chunk_.size());
      chunk_.insert(chunk_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
      bytes = bytes.subspan(take);
      if (chunk_.size() == 8 + kChunkBytes) Flush();
    }
  }
  // The last chunk, then the end chunk.
  void Finish() {
    // If the stream ends exactly on a chunk boundary, nothing is pending here, so no empty IDAT is
    // written.
    if (!chunk_.empty()) Flush();
    // IEND has zero length and a fixed CRC over its type.
    static constexpr std::uint8_t kEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    sink_(kEnd);
  }

 private:
  static constexpr std::size_t kChunkBytes = 8192;
  void Flush() {
    const std::size_t length = chunk_.size() - 8;
    PutUint32(chunk_.data(), static_cast<std::uint32_t>(length));
    // The CRC covers the type and the data but not the length, so it runs over length + 4 bytes
    // starting at offset 4.
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk_.data() + 4, static_cast<uInt>(length + 4));
    chunk_.resize(chunk_.size() + 4);
    PutUint32(chunk_.data() + 8 + length, static_cast<std::uint32_t>(crc));
    sink_(chunk_);
    chunk_.clear();
  }
  const TByteSink& sink_;
  std::vector<std::uint8_t> chunk_;
};

// Bytes offset .. offset + length - 1 of the image data before compression:
// each row a filter byte (0, none: palette rows compress best unfiltered)
// and the row's indices.
void FilteredRows(const TBitmap& bitmap, const TPaletteIndex& index, std::size_t offset,
                  std::size_t length, std::uint8_t* to) {
  const auto width = static_cast<std::size_t>(bitmap.Width());
  const std::size_t stride = width + 1;
  std::vector<std::uint8_t> part;
  while (length > 0) {
    // Each row takes width + 1 bytes. With width 3 (stride 4) and offset 6, the slice starts in
    // row 1 at byte 2 and takes at most 2 bytes from that row.
    const std::size_t y = offset / stride, from = offset % stride;
    const std::size_t take = std::min(length, stride - from);
    const std::span<const std::uint32_t> row(bitmap.ScanLine(static_cast<int>(y)), width);
    // A whole row is indexed straight into the output; a partial row is built in part first and
    // only the requested slice is copied.
    if (from == 0 && take == stride) {
      to[0] = 0;
      index.IndexRow(row, to + 1);
    } else {
      part.resize(stride);
      part[0] = 0;
      index.IndexRow(row, part.data() + 1);
      std::memcpy(to, part.data() + from, take);
    }
    to += take;
    offset += take;
    length -= take;
  }
}

// The same for RGB rows, each made in line from the bitmap's row.
bool WriteRgbImage(png_structp png, png_infop info, const TBitmap& bitmap, std::uint8_t* line) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // Unlike the palette path, red here comes from bits 16 to 23 and blue from the low byte.
      line[3 * x] = static_cast<std::uint8_t>(row[x] >> 16);
      line[3 * x + 1] = static_cast<std::uint8_t>(row[x] >> 8);
      line[3 * x + 2] = static_cast<std::uint8_t>(row[x]);
    }
    png_write_row(png, line);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

void EncodePngRgb(const TBitmap& bitmap, const TByteSink& sink) {
  // The row buffer is allocated before the jump point, so WriteRgbImage handles only plain
  // pointers.
  std::vector<std::uint8_t> line(3 * static_cast<std::size_t>(bitmap.Width()));
  PngOutput output{&sink, nullptr, {}};
  bool written = false;
  {
    const PngWriter writer(output);
    written = WriteRgbImage(writer.png(), writer.info(), bitmap, line.data());
  }
  if (output.failure) std::rethrow_exception(output.failure);
  if (!written) throw Exception(std::string("PNG: ") + output.message + ".");
}

void EncodePng(const TBitmap& bitmap, std::span<const TColor> palette, const TByteSink& sink) {
  // The pixels' palette is also the palette shown, with no transparent entry and one thread.
  EncodePng(bitmap, palette, palette, std::nullopt, sink);
}

void EncodePng(const TBitmap& bitmap, std::span<const TColor> palette,
               std::span<const TColor> shown, std::optional<int> transparent, const TByteSink& sink,
               int threads) {
  // Every check runs before any byte reaches the sink.
  if (palette.empty() || palette.size() > PNG_MAX_PALETTE_LENGTH)
    throw Exception("A PNG palette holds 1 to 256 colours.");
  if (shown.size() != palette.size())
    throw Exception("A PNG's shown palette has as many colours as its pixels' palette.");
  if (transparent && (*transparent < 0 || static_cast<std::size_t>(*transparent) >= shown.size()))
    throw Exception("A PNG's transparent index lies inside its palette.");
  const TPaletteIndex index(palette);
  EncodeHeader(bitmap.Width(), bitmap.Height(), shown, transparent, sink);
  TDataChunks chunks(sink);
  // One filter byte plus one index per pixel for each row: a 100×50 bitmap gives 101 × 50 = 5050
  // bytes before compression.
  const std::size_t size =
      (static_cast<std::size_t>(bitmap.Width()) + 1) * static_cast<std::size_t>(bitmap.Height());
  // DeflateInBlocks asks for ranges of the raw data through the first callback and passes the
  // compressed bytes, in order, to the IDAT chunker.
  DeflateInBlocks(
      size,
      [&](std::size_t offset, std::size_t length, std::uint8_t* to) {
        FilteredRows(bitmap, index, offset, length, to);
      },
      threads, [&](std::span<const std::uint8_t> bytes) { chunks.Add(bytes); });
  // Writes the last partial IDAT chunk, then IEND.
  chunks.Finish();
}
