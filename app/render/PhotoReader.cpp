#include "app/render/PhotoReader.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <utility>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "app/render/InputFile.h"

namespace {

// The library's message, kept as plain bytes so that nothing needs
// destroying when its error jumps out.
struct TLibraryError {
  char message[JMSG_LENGTH_MAX > 200 ? JMSG_LENGTH_MAX : 200] = {};
};

std::string SizeText(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

void CheckSize(const std::string& name, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) throw EPhotoError(name, "the image has no pixels");
  if (width > static_cast<std::uint64_t>(kMaxPhotoSide) ||
      height > static_cast<std::uint64_t>(kMaxPhotoSide) || width * height > kMaxPhotoPixels)
    throw EPhotoError(name, "a " + SizeText(width, height) +
                                " image is larger than a photo may be (" +
                                std::to_string(kMaxPhotoSide) + " a side and " +
                                std::to_string(kMaxPhotoPixels) + " pixels)");
}

// ---- PNG ----

struct TPngInput {
  const std::string* bytes;
  std::size_t at = 0;
  TLibraryError error;
};

void ReadPngData(png_structp png, png_bytep data, std::size_t size) {
  auto* input = static_cast<TPngInput*>(png_get_io_ptr(png));
  if (input->bytes->size() - input->at < size) png_error(png, "the file ends early");
  std::memcpy(data, input->bytes->data() + input->at, size);
  input->at += size;
}

void PngError(png_structp png, png_const_charp message) {
  auto* input = static_cast<TPngInput*>(png_get_error_ptr(png));
  std::snprintf(input->error.message, sizeof input->error.message, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The most one of the library's own allocations may take: its rows are at
// most 16384 pixels of 8 bytes, and a chunk's data (text, profiles), however
// long its length field says it is, gets no more.
constexpr png_alloc_size_t kMostPngAllocation = png_alloc_size_t{8} << 20;

png_voidp PngAllocate(png_structp, png_alloc_size_t size) {
  return size > kMostPngAllocation ? nullptr : std::malloc(size);
}

void PngRelease(png_structp, png_voidp block) { std::free(block); }

// The library's structures, freed however the reading ends.
class TPngReader {
 public:
  explicit TPngReader(TPngInput& input) {
    png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &input, PngError, PngWarning, nullptr,
                                    PngAllocate, PngRelease);
    if (png_ == nullptr) throw std::bad_alloc();
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
      png_destroy_read_struct(&png_, nullptr, nullptr);
      throw std::bad_alloc();
    }
    png_set_read_fn(png_, &input, ReadPngData);
    // Any size the format allows gets as far as CheckSize, which refuses
    // those beyond ours before a row is allocated; text and profile chunks
    // beyond 1 MiB are refused.
    png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png_, 1 << 20);
  }
  ~TPngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  TPngReader(const TPngReader&) = delete;
  TPngReader& operator=(const TPngReader&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// Between each jump point and its return only plain values live; the
// library's errors come back as false.
bool ReadPngHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height,
                   std::size_t& rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  rowBytes = png_get_rowbytes(png, info);
  return true;
}

// Every colour type as 8-bit RGBA.
bool SetPngTransforms(png_structp png, png_infop info, std::size_t& rowBytes, int& passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool ReadPngRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// A row of RGBA bytes as pixels, the alpha laid over black.
void StoreRgba(const std::uint8_t* from, std::uint32_t* to, int width) {
  for (int x = 0; x < width; ++x, from += 4) {
    const std::uint32_t a = from[3];
    const auto over = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    to[x] = 0xFF000000u | over(from[0]) << 16 | over(from[1]) << 8 | over(from[2]);
  }
}

// The header read and checked: the size, and the ratio of the rows as
// stored to the file's bytes.
TPhotoSize ReadPngSize(const std::string& name, const std::string& bytes, const TPngReader& reader,
                       const TPngInput& input) {
  png_uint_32 width = 0, height = 0;
  std::size_t rowBytes = 0;
  if (!ReadPngHeader(reader.png(), reader.info(), width, height, rowBytes))
    throw EPhotoError(name, std::string("a broken PNG (") + input.error.message + ")");
  CheckSize(name, width, height);
  TPhotoSize size{static_cast<int>(width), static_cast<int>(height), bytes.size()};
  size.storedBytes = (std::uint64_t{rowBytes} + 1) * height;
  if (size.storedBytes > kPngRatioFloor && size.storedBytes > kMostPngRatio * bytes.size())
    throw EPhotoError(name, "a PNG whose " + std::to_string(bytes.size()) +
                                " bytes would inflate to " + std::to_string(size.storedBytes) +
                                ", more than " + std::to_string(kMostPngRatio) +
                                " times as many, which no photo does");
  return size;
}

TPhotoSize PngSize(const std::string& name, const std::string& bytes) {
  TPngInput input{&bytes, 0, {}};
  const TPngReader reader(input);
  return ReadPngSize(name, bytes, reader, input);
}

TBitmap PngPixels(const std::string& name, const std::string& bytes) {
  TPngInput input{&bytes, 0, {}};
  const TPngReader reader(input);
  const auto broken = [&] {
    return EPhotoError(name, std::string("a broken PNG (") + input.error.message + ")");
  };
  const TPhotoSize size = ReadPngSize(name, bytes, reader, input);
  const auto width = static_cast<png_uint_32>(size.width);
  const auto height = static_cast<png_uint_32>(size.height);
  std::size_t rowBytes = 0;
  int passes = 1;
  if (!SetPngTransforms(reader.png(), reader.info(), rowBytes, passes)) throw broken();
  if (rowBytes != 4 * static_cast<std::size_t>(width))
    throw EPhotoError(name, "a PNG of a kind that is not read");
  std::vector<std::uint8_t> rgba(rowBytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + y * rowBytes;
  if (!ReadPngRows(reader.png(), rows.data())) throw broken();
  TBitmap photo(static_cast<int>(width), static_cast<int>(height));
  for (int y = 0; y < photo.Height(); ++y)
    StoreRgba(rows[static_cast<std::size_t>(y)], photo.ScanLine(y), photo.Width());
  return photo;
}

// ---- JPEG ----

// The scans of a JPEG, counted from its markers without decoding, up to
// one beyond most: each SOS marker starts one, and its entropy-coded data
// runs to the next marker that is neither a stuffed 0xFF00 nor a restart.
int CountJpegScans(const std::string& bytes, int most) {
  const auto at = [&bytes](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const auto standalone = [](unsigned char m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); };
  int scans = 0;
  std::size_t i = 2;  // after SOI
  while (i + 1 < bytes.size() && scans <= most) {
    const unsigned char marker = at(i + 1);
    if (at(i) != 0xFF || marker == 0xFF || marker == 0x00 || standalone(marker)) {
      ++i;
      continue;
    }
    if (marker == 0xD9 || i + 3 >= bytes.size()) break;  // EOI, or cut short
    i += 2 + (std::size_t{at(i + 2)} << 8 | at(i + 3));
    if (marker != 0xDA) continue;
    ++scans;
    while (i + 1 < bytes.size() &&
           !(at(i) == 0xFF && at(i + 1) != 0x00 && at(i + 1) != 0xFF && !standalone(at(i + 1))))
      ++i;
  }
  return scans;
}

struct TJpegError {
  jpeg_error_mgr manager;  // first: the library hands its address back
  std::jmp_buf jump;
  TLibraryError error;
  bool warned = false;
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  (*info->err->format_message)(info, error->error.message);
  std::longjmp(error->jump, 1);
}

// A warning means corrupt or missing data, which the library would show
// as grey: the photo is refused instead. The first one's text is kept.
void JpegMessage(j_common_ptr info, int level) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  if (level < 0 && !error->warned) {
    error->warned = true;
    (*info->err->format_message)(info, error->error.message);
  }
}

void JpegProgress(j_common_ptr info) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxJpegScans) {
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    std::snprintf(error->error.message, sizeof error->error.message, "more than %d scans",
                  kMaxJpegScans);
    std::longjmp(error->jump, 1);
  }
}

// The library's decompressor, destroyed however the reading ends.
class TJpegReader {
 public:
  explicit TJpegReader(const std::string& bytes) {
    info_.err = jpeg_std_error(&error_.manager);
    error_.manager.error_exit = JpegErrorExit;
    error_.manager.emit_message = JpegMessage;
    progress_.progress_monitor = JpegProgress;
    if (!Create(bytes)) throw std::bad_alloc();
  }
  ~TJpegReader() { jpeg_destroy_decompress(&info_); }
  TJpegReader(const TJpegReader&) = delete;
  TJpegReader& operator=(const TJpegReader&) = delete;

  jpeg_decompress_struct& info() { return info_; }
  TJpegError& error() { return error_; }

 private:
  bool Create(const std::string& bytes) {
    if (setjmp(error_.jump)) return false;
    jpeg_create_decompress(&info_);
    info_.progress = &progress_;
    // The library's own buffers: far less than the photo's pixels.
    info_.mem->max_memory_to_use = 256L << 20;
    jpeg_mem_src(&info_, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    return true;
  }

  jpeg_decompress_struct info_{};
  TJpegError error_{};
  jpeg_progress_mgr progress_{};
};

bool ReadJpegHeader(jpeg_decompress_struct& info, TJpegError& error) {
  if (setjmp(error.jump)) return false;
  jpeg_read_header(&info, TRUE);
  return true;
}

bool StartJpeg(jpeg_decompress_struct& info, TJpegError& error) {
  if (setjmp(error.jump)) return false;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  return true;
}

// The rows into photo, through line (a row of RGB bytes).
bool ReadJpegRows(jpeg_decompress_struct& info, TJpegError& error, TBitmap& photo,
                  std::uint8_t* line) {
  if (setjmp(error.jump)) return false;
  JSAMPROW row = line;
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    if (jpeg_read_scanlines(&info, &row, 1) != 1) return false;
    std::uint32_t* to = photo.ScanLine(y);
    for (int x = 0; x < photo.Width(); ++x)
      to[x] = 0xFF000000u | std::uint32_t{line[3 * x]} << 16 | std::uint32_t{line[3 * x + 1]} << 8 |
              line[3 * x + 2];
  }
  jpeg_finish_decompress(&info);
  return true;
}

// The header read and checked: the size, and the scans before any is
// decoded.
TPhotoSize ReadJpegSize(const std::string& name, const std::string& bytes, TJpegReader& reader) {
  if (!ReadJpegHeader(reader.info(), reader.error()))
    throw EPhotoError(name, std::string("a broken JPEG (") + reader.error().error.message + ")");
  CheckSize(name, reader.info().image_width, reader.info().image_height);
  TPhotoSize size{static_cast<int>(reader.info().image_width),
                  static_cast<int>(reader.info().image_height), bytes.size()};
  size.scans = std::max(1, CountJpegScans(bytes, kMaxJpegScans));
  if (size.scans > kMaxJpegScans)
    throw EPhotoError(name, "a progressive JPEG of more than " + std::to_string(kMaxJpegScans) +
                                " scans, which no photo has");
  return size;
}

TPhotoSize JpegSize(const std::string& name, const std::string& bytes) {
  TJpegReader reader(bytes);
  return ReadJpegSize(name, bytes, reader);
}

TBitmap JpegPixels(const std::string& name, const std::string& bytes) {
  TJpegReader reader(bytes);
  jpeg_decompress_struct& info = reader.info();
  TJpegError& error = reader.error();
  const auto broken = [&] {
    return EPhotoError(name, std::string("a broken JPEG (") + error.error.message + ")");
  };
  ReadJpegSize(name, bytes, reader);
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
    throw EPhotoError(name, "a CMYK JPEG, which is not read; save it as RGB");
  if (!StartJpeg(info, error)) throw broken();
  if (info.output_components != 3 || info.output_width != info.image_width ||
      info.output_height != info.image_height)
    throw EPhotoError(name, "a JPEG of a kind that is not read");
  TBitmap photo(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  std::vector<std::uint8_t> line(3 * static_cast<std::size_t>(info.output_width));
  if (!ReadJpegRows(info, error, photo, line.data())) throw broken();
  if (error.warned) throw broken();
  return photo;
}

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool StartsWith(const std::string& bytes, std::span<const unsigned char> signature) {
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(),
                    reinterpret_cast<const unsigned char*>(bytes.data()));
}

}  // namespace

TPhotoFile::TPhotoFile(const std::string& name) {
  TInputFile input = ReadInputFile(name, kMaxPhotoFileBytes);
  name_ = std::move(input.shown);
  if (input.problem == "too large")
    throw EPhotoError(name_, "a file larger than a photo may be (" +
                                 std::to_string(kMaxPhotoFileBytes) + " bytes)");
  if (!input.problem.empty()) throw EPhotoError(name_, input.problem);
  bytes_ = std::move(input.bytes);
  Recognise();
}

TPhotoFile::TPhotoFile(std::string name, std::string bytes)
    : name_(std::move(name)), bytes_(std::move(bytes)) {
  Recognise();
}

void TPhotoFile::Recognise() {
  constexpr unsigned char kJpegStart[] = {0xFF, 0xD8, 0xFF};
  png_ = StartsWith(bytes_, kPngSignature);
  if (!png_ && !StartsWith(bytes_, kJpegStart)) throw EPhotoError(name_, "not a PNG or JPEG image");
}

TPhotoSize TPhotoFile::Size() const {
  return png_ ? PngSize(name_, bytes_) : JpegSize(name_, bytes_);
}

TBitmap TPhotoFile::Pixels() const {
  return png_ ? PngPixels(name_, bytes_) : JpegPixels(name_, bytes_);
}

TBitmap CoverPicture(const TBitmap& photo, int width, int height) {
  const long double scale = std::max(static_cast<long double>(width) / photo.Width(),
                                     static_cast<long double>(height) / photo.Height());
  // The part of the photo the picture shows, in the photo's pixels.
  const long double left = (photo.Width() - width / scale) / 2;
  const long double top = (photo.Height() - height / scale) / 2;
  // The photo's columns (rows) whose centres lie in each of the picture's:
  // from first[i] up to first[i + 1], at least the nearest one.
  const auto spans = [scale](int size, long double start, int photoSize) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < size; ++i) {
      const auto centreAt = [&](long double edge) {
        // The first photo pixel whose centre p + 0.5 lies at or after edge.
        return static_cast<int>(std::clamp<long double>(std::ceil(start + edge / scale - 0.5L), 0,
                                                        static_cast<long double>(photoSize)));
      };
      int from = centreAt(i);
      int to = centreAt(i + 1);
      if (to <= from) {
        from =
            std::clamp(static_cast<int>(std::floor(start + (i + 0.5L) / scale)), 0, photoSize - 1);
        to = from + 1;
      }
      out.emplace_back(from, to);
    }
    return out;
  };
  const auto columns = spans(width, left, photo.Width());
  const auto rows = spans(height, top, photo.Height());
  TBitmap out(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint32_t* to = out.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      std::uint64_t sum[3] = {};
      std::uint64_t count = 0;
      for (int py = rows[y].first; py < rows[y].second; ++py) {
        const std::uint32_t* from = photo.ScanLine(py);
        for (int px = columns[x].first; px < columns[x].second; ++px) {
          sum[0] += from[px] >> 16 & 0xFF;
          sum[1] += from[px] >> 8 & 0xFF;
          sum[2] += from[px] & 0xFF;
          ++count;
        }
      }
      const auto mean = [count](std::uint64_t s) {
        return static_cast<std::uint32_t>((s + count / 2) / count);
      };
      to[x] = 0xFF000000u | mean(sum[0]) << 16 | mean(sum[1]) << 8 | mean(sum[2]);
    }
  }
  return out;
}
